// roavel_drive, run as a command on the demo city with a voice package of
// synthetic clips: the frames, the video ffmpeg makes of them (counted by
// ffprobe) and the voice prompts, printed in the order the guidance gave
// them and found in that order in voice.wav (its length read by sox's soxi).
#include <gtest/gtest.h>
#include <sys/wait.h>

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
  int steps = 0, frames = 0;
  std::vector<std::string> said;
  std::vector<int> saidAt;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    int s = 0, f = 0;
    if (std::sscanf(line.c_str(), "roavel_drive: %d steps, %d frames", &s, &f) == 2) {
      steps = s;
      frames = f;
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
  EXPECT_EQ(frames, steps / 6 + 2) << "the first, every sixth step and the arrival";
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

  // The video: one picture a frame.
  if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg is missing: no video to check";
  ASSERT_TRUE(fs::exists(out + "/drive.mp4")) << printed;
  EXPECT_EQ(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=nb_read_frames,width,height -of csv=p=0 " +
                       out + "/drive.mp4",
                   &status),
            "320,200," + std::to_string(frames) + "\n");
  // Its sound: the prompts, laid on the video's time line.
  const std::string audio = Output("ffprobe -v error -select_streams a:0 -show_entries stream=codec_type,duration "
                                   "-of csv=p=0 " + out + "/drive.mp4",
                                   &status);
  ASSERT_EQ(audio.rfind("audio,", 0), 0u) << "drive.mp4 carries the prompts' sound: " << audio;
  EXPECT_GE(std::stod(audio.substr(6)) + 0.1, static_cast<double>(at) / heard.rate) << "every prompt is in it";
  EXPECT_FALSE(fs::exists(out + "/drive-sound.wav")) << "the track made for the video is not left behind";
}

// The prompts' sound on the video's time line: each prompt from its frame's
// time, or right after the one before while that still speaks; silence
// between; at least as long as the video.
TEST(DriveCommand, PromptsAreLaidOnTheVideosTimeLine) {
  std::vector<int16_t> spoken;
  for (int16_t v : {1, 1, 1, 2, 2, 3, 3, 3, 3}) spoken.push_back(v);
  // Three prompts of 3, 2 and 4 samples, asked at frames 1, 2 and 6; at
  // 2 frames a second and 4 samples a second, a frame lasts 2 samples.
  const std::vector<std::pair<uint32_t, uint32_t>> spans = {{0, 3}, {3, 5}, {5, 9}};
  const std::vector<int16_t> track = drive::PromptTrack(spoken, spans, {1, 2, 6}, 2, 10, 4);
  const std::vector<int16_t> want = {0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0};
  EXPECT_EQ(track, want);
  // A prompt still speaking when the video ends lengthens the track.
  EXPECT_EQ(drive::PromptTrack(spoken, spans, {1, 2, 6}, 2, 5, 4).size(), 16u);
  // Spans beyond what was played are cut to it.
  EXPECT_EQ(drive::PromptTrack(spoken, {{7, 20}}, {0}, 2, 0, 4), (std::vector<int16_t>{3, 3}));
}

}  // namespace
