// roavel_drive, run as a command on the demo city with a voice package of
// synthetic clips: the frames, the video ffmpeg makes of them (counted by
// ffprobe) and the voice prompts, printed in the order the guidance gave
// them and found in that order in voice.wav (its length read by sox's soxi).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/drive/drive_session.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/voice_table.h"
#include "tools/lib/wave_file.h"
#include "tools/mapmake/demo_city.h"

namespace {

namespace fs = std::filesystem;

std::string Command() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "roavel_drive").string();
}

bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// What a command prints, and its exit status.
std::string Output(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  *status = WEXITSTATUS(pclose(pipe));
  return out;
}

std::vector<std::string> Clips(const std::string& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('`', at);
    if (end == std::string::npos) break;
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// A clip of the package: a square wave of its own height and length.
struct Clip {
  int amplitude;
  uint32_t frames;
};

int16_t SampleAt(const std::string& data, size_t frame) {
  return static_cast<int16_t>(static_cast<uint8_t>(data[2 * frame]) |
                              static_cast<uint8_t>(data[2 * frame + 1]) << 8);
}

// The samples of a prompt's clips.
uint64_t PromptFrames(const std::string& prompt, const std::map<std::string, Clip>& clips) {
  uint64_t n = 0;
  for (const std::string& name : Clips(prompt))
    if (const auto found = clips.find(name); found != clips.end()) n += found->second.frames;
  return n;
}

TEST(DriveCommand, WritesTheFramesTheVideoAndTheSpokenPromptsInTheOrderTheyWereGiven) {
  test::DeviceRoot root;
  const std::string city = root.Host("city");
  fs::create_directories(city);
  mapmake::DemoCityReport report;
  tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), city + "/ROAVEL_MAP_A_2.PKG");
  std::map<std::string, Clip> clips;
  fs::create_directories(root.Host("voice"));
  tools::PkgWriter voice;
  voice.SetHeaderText("voice");
  int i = 0;
  for (const tools::VoiceClipText& c : tools::VoiceTable(tools::VoiceLanguage::English, false)) {
    const Clip clip{1000 + 50 * i, 700 + 31 * static_cast<uint32_t>(i)};
    ++i;
    clips[c.name] = clip;
    tools::PcmSamples s{1, 22050, 16, {}};
    for (uint32_t f = 0; f < clip.frames; ++f) {
      const int v = (f / 20) % 2 ? -clip.amplitude : clip.amplitude;
      s.data.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)});
    }
    voice.Add(c.name + ".wav", tools::VoiceClip_File(s, c.name, "test"));
  }
  voice.Save(root.Host("voice/ROAVEL_SND.PKG"));

  // The demo command's drive, smaller and faster.
  const std::string out = root.Host("drive");
  int status = -1;
  const std::string printed =
      Output(Command() + " --from-at 12700,5900 --to-at 13300,6300 --every 6 --speed-step 8" +
                 " --size 320x200 --voice " + root.Host("voice") + " " + city + " " + out + " 2>&1",
             &status);
  ASSERT_EQ(status, 0) << printed;

  // The frames the command counted, as PNG files.
  int steps = 0, frames = 0, extra = -1;
  std::vector<std::string> said;
  std::vector<int> saidAt;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    int s = 0, f = 0, e = 0;
    if (std::sscanf(line.c_str(), "roavel_drive: %d steps, %d frames (%d of them extra", &s, &f, &e) == 3) {
      steps = s;
      frames = f;
      extra = e;
    }
    int n = 0, frame = 0, used = 0;
    if (std::sscanf(line.c_str(), "roavel_drive: prompt %d at frame %d: %n", &n, &frame, &used) ==
            2 &&
        used > 0) {
      EXPECT_EQ(n, static_cast<int>(said.size()) + 1) << line;
      said.push_back(line.substr(used));
      saidAt.push_back(frame);
    }
  }
  ASSERT_GT(frames, 2) << printed;
  EXPECT_EQ(frames, steps / 6 + 2 + extra)
      << "the first, every sixth step, the steps while a prompt spoke and the arrival";
  EXPECT_GT(extra, 0) << "the prompts of a fast drive outlast six steps";
  int pngs = 0;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".png") ++pngs;
  EXPECT_EQ(pngs, frames);
  EXPECT_TRUE(fs::exists(out + "/frame-0000.png"));

  // The prompts: the turns ahead, each said nearer than the one before
  // until the next turn, then the destination, its arrival last.
  ASSERT_GE(said.size(), 2u) << printed;
  size_t destination = 0;
  while (destination < said.size() && said[destination].find("zw000") == std::string::npos)
    ++destination;
  EXPECT_GE(destination, 1u) << "a turn is said before the destination";
  for (size_t k = 0; k < said.size(); ++k) {
    const std::vector<std::string> names = Clips(said[k]);
    ASSERT_FALSE(names.empty()) << said[k];
    if (k < destination)
      EXPECT_EQ(names.back().rfind("zw", 0), 0u) << "a turn: " << said[k];
    else
      EXPECT_EQ(names.back().rfind("zw000", 0), 0u) << "the destination: " << said[k];
    if (k > 0) {
      EXPECT_GE(saidAt[k], saidAt[k - 1]) << k;
    }
  }
  EXPECT_EQ(said.back(), "zw000`") << "the arrival is said last";

  // voice.wav holds every clip of every prompt, in that order, and nothing
  // else.
  const std::string wav = out + "/voice.wav";
  tools::PcmSamples heard;
  std::string error;
  ASSERT_TRUE(tools::Wave_Read(test::ReadHostFile(wav), &heard, &error)) << error;
  size_t at = 0;
  for (const std::string& prompt : said)
    for (const std::string& name : Clips(prompt)) {
      ASSERT_TRUE(clips.count(name)) << name;
      const Clip& c = clips[name];
      ASSERT_LE(at + c.frames, heard.Frames()) << "the WAV ends before " << name;
      EXPECT_EQ(SampleAt(heard.data, at), c.amplitude) << name << " at " << at;
      EXPECT_EQ(SampleAt(heard.data, at + c.frames - 1),
                (c.frames - 1) / 20 % 2 ? -c.amplitude : c.amplitude)
          << name;
      at += c.frames;
    }
  EXPECT_EQ(at, heard.Frames()) << "nothing but the prompts";
  if (Have("soxi")) {
    int soxiStatus = -1;
    EXPECT_EQ(std::stoul("0" + Output("soxi -s " + wav, &soxiStatus)), at);
  }

  // The video: the frames in order, each shown for the video frames the
  // command counted (longer where a prompt still speaks when the next is
  // given), as long as its sound.
  if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg is missing: no video to check";
  ASSERT_TRUE(fs::exists(out + "/drive.mp4")) << printed;
  long long videoFrames = 0;
  double videoSeconds = 0, soundSeconds = 0;
  struct Begun {
    double at, from, to;
    int frame;
  };
  std::vector<Begun> begun;
  std::istringstream summary(printed);
  for (std::string line; std::getline(summary, line);) {
    int shown = 0;
    if (line.rfind("roavel_drive: video ", 0) == 0) {
      const size_t at = line.find(": the ");
      ASSERT_NE(at, std::string::npos) << line;
      ASSERT_EQ(std::sscanf(line.c_str() + at, ": the %d frames shown in %lld video frames, %lf s; the prompts' sound %lf s",
                            &shown, &videoFrames, &videoSeconds, &soundSeconds),
                4)
          << line;
      EXPECT_EQ(shown, frames) << line;
    }
    Begun b{};
    int n = 0;
    if (std::sscanf(line.c_str(), "roavel_drive: prompt %d begins at %lf s, while frame %d shows (%lf to %lf s)", &n,
                    &b.at, &b.frame, &b.from, &b.to) == 5) {
      EXPECT_EQ(n, static_cast<int>(begun.size()) + 1) << line;
      if (begun.size() < saidAt.size()) {
        EXPECT_EQ(b.frame, saidAt[begun.size()]) << line;
      }
      begun.push_back(b);
    }
  }
  ASSERT_GE(videoFrames, frames) << printed;
  EXPECT_EQ(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=nb_read_frames,width,height -of csv=p=0 " +
                       out + "/drive.mp4",
                   &status),
            "320,200," + std::to_string(videoFrames) + "\n");
  EXPECT_NEAR(soundSeconds, videoSeconds, 0.1) << "the video lasts as long as its sound";
  EXPECT_GE(soundSeconds + 0.05, static_cast<double>(at) / heard.rate) << "every prompt is in it";
  // Each prompt begins while its frame shows.
  ASSERT_EQ(begun.size(), said.size()) << printed;
  for (size_t k = 0; k < begun.size(); ++k) {
    EXPECT_GE(begun[k].at, begun[k].from) << "prompt " << k + 1;
    EXPECT_LT(begun[k].at, begun[k].to) << "prompt " << k + 1;
  }
  // Its sound: the prompts, laid on the video's time line where the command
  // says they begin (those after a pause: where one follows another
  // straight on, no onset tells them apart).
  const std::string audio = Output("ffprobe -v error -select_streams a:0 -show_entries stream=codec_type,duration "
                                   "-of csv=p=0 " + out + "/drive.mp4",
                                   &status);
  ASSERT_EQ(audio.rfind("audio,", 0), 0u) << "drive.mp4 carries the prompts' sound: " << audio;
  EXPECT_NEAR(std::stod(audio.substr(6)), videoSeconds, 0.1) << audio;
  const std::string decoded = root.Host("decoded.raw");
  Output("ffmpeg -nostdin -loglevel error -y -i " + out + "/drive.mp4 -vn -ac 1 -ar 22050 -f s16le " + decoded, &status);
  ASSERT_EQ(status, 0);
  const std::string pcm = test::ReadHostFile(decoded);
  const size_t samples = pcm.size() / 2;
  constexpr int kLoud = 400, kQuiet = 100;
  constexpr size_t kPause = 2205;  // 0.1 s of quiet before an onset
  std::vector<double> onsets;
  for (size_t i = 0, quiet = kPause; i < samples; ++i) {
    const int v = std::abs(SampleAt(pcm, i));
    if (v >= kLoud && quiet >= kPause) onsets.push_back(static_cast<double>(i) / 22050);
    quiet = v < kQuiet ? quiet + 1 : 0;
  }
  size_t checked = 0;
  for (size_t k = 0; k < begun.size(); ++k) {
    bool pause = true;  // quiet before it
    for (size_t j = 0; j < k; ++j) {
      const double end = begun[j].at + static_cast<double>(PromptFrames(said[j], clips)) / heard.rate;
      pause = pause && end + 0.15 < begun[k].at;
    }
    if (!pause) continue;
    double nearest = 1e9;
    for (double o : onsets) nearest = std::min(nearest, std::fabs(o - begun[k].at));
    EXPECT_LT(nearest, 0.03) << "prompt " << k + 1 << " heard where it begins, " << begun[k].at << " s";
    ++checked;
  }
  EXPECT_GE(checked, 2u) << printed;
  EXPECT_FALSE(fs::exists(out + "/drive-sound.wav")) << "the track made for the video is not left behind";
  EXPECT_FALSE(fs::exists(out + "/video-frames")) << "nor the frames' sequence";
}

// The video's time line: each prompt begins while the frame it was given at
// shows and none speaks over the one before; where one still speaks when the
// next is given the frames between show longer, the last frames until the
// sound ends; frames with nothing to wait for show once.
TEST(DriveCommand, EachPromptBeginsWhileItsFrameShowsAndTheVideoLastsAsLongAsItsSound) {
  // 2 video frames a second and 4 samples a second: a video frame lasts 2
  // samples.
  constexpr int32_t kFps = 2;
  constexpr uint32_t kRate = 4;
  const struct {
    const char* name;
    int32_t pictures;
    std::vector<int32_t> asked;
    std::vector<uint64_t> lengths;
    std::vector<int32_t> shows;
    std::vector<uint64_t> starts;
  } cases[] = {
      {"prompts far apart: the time-lapse as it was", 10, {1, 6}, {3, 4}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 12}},
      {"one still speaking: the frames between share it", 8, {1, 3}, {7, 2}, {1, 2, 2, 1, 1, 1, 1, 1}, {2, 10}},
      {"two at one frame: it shows until the second begins", 6, {2, 2}, {3, 2}, {1, 1, 2, 1, 1, 1}, {4, 7}},
      {"the last runs past the frames: they show until it ends", 4, {2}, {12}, {1, 1, 3, 3}, {4}},
      {"given at the first frame", 3, {0}, {1}, {1, 1, 1}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const drive::TimeLine line = drive::MakeTimeLine(c.pictures, c.asked, c.lengths, kFps, kRate);
    EXPECT_EQ(line.shows, c.shows);
    EXPECT_EQ(line.starts, c.starts);
    int64_t total = 0;
    for (int32_t n : line.shows) total += n;
    EXPECT_EQ(line.videoFrames, total);
    EXPECT_EQ(line.samples, static_cast<uint64_t>(total) * kRate / kFps) << "as long as the video";
    uint64_t end = 0;
    for (size_t k = 0; k < c.asked.size(); ++k) {
      const uint64_t from = static_cast<uint64_t>(line.FirstFrame(c.asked[k])) * kRate / kFps;
      EXPECT_GE(line.starts[k], from) << k;
      EXPECT_LT(line.starts[k], from + static_cast<uint64_t>(line.shows[c.asked[k]]) * kRate / kFps) << k;
      EXPECT_GE(line.starts[k], end) << k;
      end = line.starts[k] + c.lengths[k];
    }
    EXPECT_GE(line.samples, end) << "the sound ends within the video";
  }
  // The track: each prompt's samples from its start, silence between.
  std::vector<int16_t> spoken;
  for (int16_t v : {1, 1, 1, 1, 1, 1, 1, 2, 2}) spoken.push_back(v);
  const drive::TimeLine line = drive::MakeTimeLine(8, {1, 3}, {7, 2}, kFps, kRate);
  const std::vector<int16_t> want = {0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(drive::PromptTrack(spoken, {{0, 7}, {7, 9}}, line), want);
  // Spans beyond what was played are cut to it.
  const drive::TimeLine one = drive::MakeTimeLine(1, {0}, {2}, kFps, kRate);
  EXPECT_EQ(drive::PromptTrack(spoken, {{7, 20}}, one), (std::vector<int16_t>{2, 2}));
}

}  // namespace
