/*
 * Turns handwriting samples into the bytes of one dictionary, built up in place in a single
 * zero-filled string. Samples become clipped counts with class numbers; a discriminant analysis of
 * those gives the projection, which is written to the string first. The samples are then projected
 * by the recognizer's own routine reading that same string, so the quantisers, templates, coarse
 * classes and codes that follow are learned from values carrying the stored table's rounding.
 * Changing an earlier stage therefore changes what every later one learns.
 */
#include "tools/hwrtrain/hwr_trainer.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <random>

#include "programs/ime/hwr.h"
#include "programs/ime/hwr_features.h"

namespace tools {
namespace {

using hwr::kCodeBytes;
using hwr::kDirectionalCounts;
using hwr::kProjectionOutputs;

constexpr int kLevels = 16;
constexpr int kFirstDigit = 9777;
constexpr int kFirstCapital = 9595;
constexpr int kFirstSmall = 9621;
constexpr int kClassCharacters = 9499;  // indexes below the extra ranges
// A class's size is stored in a single byte, where 256 would come back as 0.
constexpr int kMaxClassSize = 255;
constexpr uint8_t kClassFlag = 0x02;
constexpr double kSpread = 32.0;        // projected values: 128 +- 32 per standard deviation
constexpr int kKMeansRounds = 12;
// Bounds the centred copy Projection makes: 4,096 rows of 1,024 doubles are 32 MiB, whatever the
// number of samples.
constexpr int kChunk = 4096;

// Low byte first; a negative value keeps its two's complement, so -2 is stored as FE FF. The
// string must already reach past `at + 1`, since nothing here grows it.
void Put16(std::string& d, size_t at, int v) {
  d[at] = static_cast<char>(v & 0xFF);
  d[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

const uint8_t* Bytes(const std::string& d) { return reinterpret_cast<const uint8_t*>(d.data()); }

// The character's reserved place, 'C' giving 9595 + 2 = 9597, or -1 for a character that must find
// its place in the coarse classes.
int FixedIndex(char16_t c) {
  if (c >= u'0' && c <= u'9') return kFirstDigit + (c - u'0');
  if (c >= u'A' && c <= u'Z') return kFirstCapital + (c - u'A');
  if (c >= u'a' && c <= u'z') return kFirstSmall + (c - u'a');
  return -1;
}

// `counts` and `label` run in step, one row of counts for each label; `characters` turns a label
// back into its character.
struct Learned {
  std::vector<uint8_t> counts;  // samples x 1,024
  std::vector<int> label;       // the sample's character number
  std::vector<char16_t> characters;
};

// Characters are numbered in the order their first usable sample appears, which later decides who
// gets a place when the coarse classes are full.
Learned Features(const std::vector<HwrSample>& samples) {
  Learned l;
  std::map<char16_t, int> number;
  std::vector<uint8_t> work(hwr::kWorkAreaSize);
  for (const HwrSample& s : samples) {
    hwr::Features f;
    // Skipped before the character gets a number, so every numbered character has at least one
    // sample and the later divisions by a class's count never meet 0.
    if (!hwr::Hwr_DirectionalFeatures(s.points.data(), static_cast<int>(s.points.size()), work.data(), &f)) continue;
    auto it = number.find(s.character);
    if (it == number.end()) {
      it = number.emplace(s.character, static_cast<int>(l.characters.size())).first;
      l.characters.push_back(s.character);
    }
    l.label.push_back(it->second);
    // The product table has no rows above kMaxCountValue, so the training sees the counts under
    // the same ceiling.
    for (int i = 0; i < kDirectionalCounts; ++i)
      l.counts.push_back(static_cast<uint8_t>(std::min<int>(f.counts[i], hwr::kMaxCountValue)));
  }
  return l;
}

// The discriminant directions (1,024 x 128), centred and scaled to one
// standard deviation each.
Eigen::MatrixXd Projection(const Learned& l) {
  // At least one sample is needed, as the mean is divided by n; Hwr_TrainDictionary returns
  // earlier when there is none.
  const int n = static_cast<int>(l.label.size()), d = kDirectionalCounts;
  const int classes = static_cast<int>(l.characters.size());
  Eigen::VectorXd mean = Eigen::VectorXd::Zero(d);
  // The class sums a class's values side by side (the matrix keeps a
  // column's values together: summed into it in sample order, each value
  // of a sample would fall on a page of its own).
  std::vector<double> classSum(static_cast<size_t>(classes) * d, 0.0);
  std::vector<int> classCount(static_cast<size_t>(classes), 0);
  for (int s = 0; s < n; ++s) {
    double* sum = &classSum[static_cast<size_t>(l.label[s]) * d];
    for (int i = 0; i < d; ++i) {
      const double v = l.counts[static_cast<size_t>(s) * d + i];
      mean[i] += v;
      sum[i] += v;
    }
  }
  Eigen::MatrixXd classMean(classes, d);
  for (int c = 0; c < classes; ++c)
    for (int i = 0; i < d; ++i) classMean(c, i) = classSum[static_cast<size_t>(c) * d + i];
  for (int s = 0; s < n; ++s) classCount[static_cast<size_t>(l.label[s])]++;
  mean /= n;
  for (int c = 0; c < classes; ++c) classMean.row(c) /= std::max(classCount[static_cast<size_t>(c)], 1);
  // Total scatter, in chunks of centred samples (filled a column at a
  // time, as the matrix keeps them).
  Eigen::MatrixXd total = Eigen::MatrixXd::Zero(d, d);
  for (int first = 0; first < n; first += kChunk) {
    const int rows = std::min(kChunk, n - first);
    Eigen::MatrixXd chunk(rows, d);
    for (int i = 0; i < d; ++i)
      for (int r = 0; r < rows; ++r) chunk(r, i) = l.counts[static_cast<size_t>(first + r) * d + i] - mean[i];
    // Fills the lower triangle only; it is mirrored after the loop because the subtraction and the
    // variances below use the whole matrix.
    total.selfadjointView<Eigen::Lower>().rankUpdate(chunk.transpose());
  }
  total = total.selfadjointView<Eigen::Lower>();
  Eigen::MatrixXd between = Eigen::MatrixXd::Zero(d, d);
  {
    // Each class's offset from the overall mean is scaled by the root of its sample count, so that
    // the product with itself weighs it by the count: 9 samples scale the row by 3 and its share
    // of the scatter by 9.
    Eigen::MatrixXd centred(classes, d);
    for (int c = 0; c < classes; ++c)
      centred.row(c) = (classMean.row(c) - mean.transpose()) * std::sqrt(static_cast<double>(classCount[static_cast<size_t>(c)]));
    between.selfadjointView<Eigen::Lower>().rankUpdate(centred.transpose());
    between = between.selfadjointView<Eigen::Lower>();
  }
  // Total scatter is the sum of both parts, so the scatter within classes needs no second pass
  // over the samples.
  Eigen::MatrixXd within = total - between;
  // Adds a hundredth of the average diagonal. Counts that never vary, or fewer samples than
  // dimensions, leave the matrix singular, and the Cholesky factor needs it positive definite; the
  // floor of 1e-6 serves when every class has one sample and the scatter is zero.
  const double ridge = std::max(1e-6, 1e-2 * within.trace() / d);
  within.diagonal().array() += ridge;
  // Sb v = lambda Sw v through the Cholesky factor of Sw.
  Eigen::LLT<Eigen::MatrixXd> chol(within);
  // With Sw = L L^T, the two solves form L^-1 Sb L^-T, a symmetric matrix with the same
  // eigenvalues as the original problem.
  Eigen::MatrixXd lInvB = chol.matrixL().solve(between);
  Eigen::MatrixXd a = chol.matrixL().solve(lInvB.transpose()).transpose();
  // Averaging with the transpose removes the small asymmetry rounding leaves.
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig((a + a.transpose()) / 2);
  Eigen::MatrixXd w(d, kProjectionOutputs);
  for (int o = 0; o < kProjectionOutputs; ++o) {
    // The solver sorts eigenvalues in rising order, hence the count down from d - 1. The scatter
    // between classes has a rank below the number of classes: with 82 classes at least the last 47
    // of 128 directions have eigenvalues of about 0.
    const Eigen::VectorXd u = eig.eigenvectors().col(d - 1 - o);  // largest first
    w.col(o) = chol.matrixU().solve(u);
  }
  // No bias in the recognizer's sums: directions at right angles to the mean.
  const Eigen::VectorXd unitMean = mean.normalized();
  for (int o = 0; o < kProjectionOutputs; ++o) {
    Eigen::VectorXd v = w.col(o);
    // Makes the mean sample project to 0, so the sums are centred without an offset. This comes
    // before the scaling because it changes the direction's variance.
    v -= v.dot(unitMean) * unitMean;
    const double variance = v.dot(total * v) / n;
    // A direction along which the samples do not vary stays unscaled rather than being divided by
    // 0.
    w.col(o) = variance > 0 ? v / std::sqrt(variance) : v;
  }
  return w;
}

// Writes the coefficient codes and the product table.
void WriteProjection(const Eigen::MatrixXd& w, std::string& dic) {
  // The largest coefficient in size becomes code 255 or 1, and 128 stands for zero. At half of
  // `most`, 63.5 rounds away from zero to 64, giving code 192, and its negative code 64. The floor
  // avoids dividing by an all-zero matrix.
  const double most = std::max(w.cwiseAbs().maxCoeff(), 1e-12);
  std::vector<uint8_t> codes(static_cast<size_t>(kDirectionalCounts) * kProjectionOutputs);
  for (int i = 0; i < kDirectionalCounts; ++i)
    for (int o = 0; o < kProjectionOutputs; ++o)
      codes[static_cast<size_t>(i) * kProjectionOutputs + o] =
          static_cast<uint8_t>(std::clamp<long>(std::lround(w(i, o) / most * 127.0) + 128, 1, 255));
  // Value v under code c adds v x coefficient(c) x scale, within 16 bits.
  const double scale = std::min(kSpread * 1024.0, 32767.0 / (hwr::kMaxCountValue * most));
  for (int v = 1; v <= hwr::kMaxCountValue; ++v)
    for (int c = 0; c < 256; ++c)
      Put16(dic, hwr::kDicProducts + 512 * static_cast<size_t>(v) + 2 * static_cast<size_t>(c),
            static_cast<int>(std::clamp<long>(std::lround(v * (c - 128) * most / 127.0 * scale), -32767, 32767)));
  // The matrix's last rows lie over the product table's entries for the
  // value 0, which are never read: written last, they hold their codes.
  std::memcpy(dic.data() + hwr::kDicProjection, codes.data(), codes.size());
}

// `level` maps a projected byte to one of sixteen levels, and `decode` maps a level back to a
// typical byte.
struct Quantiser {
  uint8_t level[256];
  uint8_t decode[kLevels];
};

Quantiser Quantise(std::vector<uint8_t> values) {
  Quantiser q{};
  std::sort(values.begin(), values.end());
  int threshold[kLevels] = {};
  // Thresholds sit at every sixteenth of the sorted values: of 1,600 values, threshold l is the
  // one at position 100 x l.
  for (int l = 1; l < kLevels; ++l) threshold[l] = values.empty() ? 16 * l : values[values.size() * l / kLevels];
  long sum[kLevels] = {};
  long count[kLevels] = {};
  for (int v = 0; v < 256; ++v) {
    int level = 0;
    // A threshold equal to the one before opens no new level. With 0, 5, 5, 9 the value 5 gets
    // level 1 and 9 gets level 3, while level 2 stays empty.
    for (int l = 1; l < kLevels; ++l)
      if (v >= threshold[l] && threshold[l] > threshold[l - 1]) level = l;
    q.level[v] = static_cast<uint8_t>(level);
  }
  for (uint8_t v : values) {
    sum[q.level[v]] += v;
    count[q.level[v]]++;
  }
  // A level decodes to the mean of its training values, else to the middle of the bytes that map
  // to it, else to 128. If every value is 100, level 1 decodes to 100, level 0 (bytes 0 to 99) to
  // 49, and the other levels to 128.
  for (int l = 0; l < kLevels; ++l) {
    if (count[l]) {
      q.decode[l] = static_cast<uint8_t>(sum[l] / count[l]);
    } else {
      int lo = 255, hi = 0;
      for (int v = 0; v < 256; ++v)
        if (q.level[v] == l) lo = std::min(lo, v), hi = std::max(hi, v);
      q.decode[l] = static_cast<uint8_t>(lo <= hi ? (lo + hi) / 2 : 128);
    }
  }
  return q;
}

// k-means of the templates' first values into at most `k` groups of at
// most kMaxClassSize; returns each template's group.
std::vector<int> Groups(const std::vector<std::array<double, hwr::kPrototypeBytes>>& points, int k,
                        std::vector<std::array<double, hwr::kPrototypeBytes>>* centres) {
  const int n = static_cast<int>(points.size());
  centres->assign(static_cast<size_t>(k), {});
  // Starts from points spread evenly over the list: with 1,000 points and 320 groups, those at 0,
  // 3, 6 and so on. No point is taken twice as long as k does not exceed n.
  for (int g = 0; g < k; ++g) (*centres)[static_cast<size_t>(g)] = points[static_cast<size_t>(static_cast<long>(g) * n / k)];
  std::vector<int> group(static_cast<size_t>(n), 0);
  auto distance = [](const std::array<double, 16>& a, const std::array<double, 16>& b) {
    double s = 0;
    for (int i = 0; i < 16; ++i) s += std::fabs(a[i] - b[i]);
    return s;
  };
  // Stops after a fixed number of rounds with no test for convergence: the distance sums absolute
  // differences while the centres are means, and the size limit can push points away from their
  // nearest centre.
  for (int round = 0; round < kKMeansRounds; ++round) {
    std::vector<int> size(static_cast<size_t>(k), 0);
    // Nearest group with room, the points nearest their centre placed first.
    std::vector<std::pair<double, int>> order;
    for (int i = 0; i < n; ++i) {
      double best = 1e300;
      for (int g = 0; g < k; ++g) best = std::min(best, distance(points[static_cast<size_t>(i)], (*centres)[static_cast<size_t>(g)]));
      order.emplace_back(best, i);
    }
    // Equal distances fall back on the point's index, which keeps the result repeatable.
    std::sort(order.begin(), order.end());
    for (const auto& [unused, i] : order) {
      double best = 1e300;
      // Group 0 would be taken even when full if no group had room. The caller's numbers rule that
      // out: 320 groups of 255 hold 81,600 points, against at most 9,499, and with fewer points
      // than that there are as many groups as points.
      int chosen = 0;
      for (int g = 0; g < k; ++g) {
        if (size[static_cast<size_t>(g)] >= kMaxClassSize) continue;
        const double dd = distance(points[static_cast<size_t>(i)], (*centres)[static_cast<size_t>(g)]);
        if (dd < best) best = dd, chosen = g;
      }
      group[static_cast<size_t>(i)] = chosen;
      size[static_cast<size_t>(chosen)]++;
    }
    std::vector<std::array<double, 16>> sum(static_cast<size_t>(k), std::array<double, 16>{});
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < 16; ++j) sum[static_cast<size_t>(group[static_cast<size_t>(i)])][static_cast<size_t>(j)] += points[static_cast<size_t>(i)][static_cast<size_t>(j)];
    // An empty group keeps its old centre, so it can win points in the next round.
    for (int g = 0; g < k; ++g)
      if (size[static_cast<size_t>(g)])
        for (int j = 0; j < 16; ++j) (*centres)[static_cast<size_t>(g)][static_cast<size_t>(j)] = sum[static_cast<size_t>(g)][static_cast<size_t>(j)] / size[static_cast<size_t>(g)];
  }
  return group;
}

}  // namespace

std::vector<HwrSample> Hwr_TrainingSamples(const std::vector<HwrModel>& models, int distorted, uint32_t seed) {
  // One generator runs through all the models, so the same seed gives the same samples only with
  // the same models in the same order.
  std::mt19937 random(seed);
  std::vector<HwrSample> samples;
  for (const HwrModel& m : models) {
    samples.push_back({m.character, Hwr_PadPoints(m.strokes, kHwrPadWidth, kHwrPadHeight, nullptr)});
    for (int k = 0; k < distorted; ++k)
      samples.push_back({m.character, Hwr_PadPoints(m.strokes, kHwrPadWidth, kHwrPadHeight, &random)});
  }
  return samples;
}

std::string Hwr_TrainDictionary(const std::vector<HwrSample>& samples, HwrTrainReport* report) {
  std::string dic(hwr::kDicMinSize, '\0');
  const Learned l = Features(samples);
  HwrTrainReport r;
  r.samples = static_cast<int>(l.label.size());
  // Without a usable sample the result is still a full-sized dictionary, all zero, with a report
  // of zeros.
  if (l.characters.empty()) {
    if (report) *report = r;
    return dic;
  }
  WriteProjection(Projection(l), dic);
  // Every sample projected as the recognizer projects it.
  const int n = r.samples, chars = static_cast<int>(l.characters.size());
  std::vector<uint8_t> projected(static_cast<size_t>(n) * kProjectionOutputs);
  // Reads the matrix and product table from `dic`, so it has to follow WriteProjection.
  for (int s = 0; s < n; ++s)
    hwr::Hwr_Project(&l.counts[static_cast<size_t>(s) * kDirectionalCounts], Bytes(dic),
                     &projected[static_cast<size_t>(s) * kProjectionOutputs]);
  // Quantisers and decoders.
  std::vector<Quantiser> quant;
  for (int o = 0; o < kProjectionOutputs; ++o) {
    std::vector<uint8_t> values(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) values[static_cast<size_t>(s)] = projected[static_cast<size_t>(s) * kProjectionOutputs + o];
    quant.push_back(Quantise(std::move(values)));
  }
  for (int k = 0; k < kCodeBytes; ++k) {
    // Entry v holds v's level as output 2k in the high nibble and as output 2k + 1 in the low one:
    // levels 5 and 12 make 0x5C.
    for (int v = 0; v < 256; ++v)
      dic[hwr::kDicQuantisers + 256 * static_cast<size_t>(k) + v] =
          static_cast<char>((quant[static_cast<size_t>(2 * k)].level[v] << 4) | quant[static_cast<size_t>(2 * k + 1)].level[v]);
    for (int lv = 0; lv < kLevels; ++lv) {
      dic[hwr::kDicNibbleDecoders + 32 * static_cast<size_t>(k) + lv] = static_cast<char>(quant[static_cast<size_t>(2 * k)].decode[lv]);
      dic[hwr::kDicNibbleDecoders + 32 * static_cast<size_t>(k) + 16 + lv] = static_cast<char>(quant[static_cast<size_t>(2 * k + 1)].decode[lv]);
    }
  }
  // The penalty grows faster than the difference: 10 costs 12 + 10 = 22 and 100 costs 1,350. From
  // 175 on, where the sum reaches 4,003, it stays at 4,000.
  for (int d = 0; d < 256; ++d) Put16(dic, hwr::kDicDistances + 2 * static_cast<size_t>(d), std::min(d * d / 8 + d, 4000));
  // Templates: each character's mean projected values.
  std::vector<std::array<double, kProjectionOutputs>> mean(static_cast<size_t>(chars), std::array<double, kProjectionOutputs>{});
  std::vector<int> count(static_cast<size_t>(chars), 0);
  for (int s = 0; s < n; ++s) {
    const int c = l.label[static_cast<size_t>(s)];
    count[static_cast<size_t>(c)]++;
    for (int o = 0; o < kProjectionOutputs; ++o) mean[static_cast<size_t>(c)][static_cast<size_t>(o)] += projected[static_cast<size_t>(s) * kProjectionOutputs + o];
  }
  for (int c = 0; c < chars; ++c)
    for (double& v : mean[static_cast<size_t>(c)]) v /= count[static_cast<size_t>(c)];
  // Places: the fixed ones, then the coarse classes.
  std::vector<int> index(static_cast<size_t>(chars), -1);
  std::vector<int> grouped;
  // Earlier characters win the coarse places; one that finds no room keeps index -1 and gets
  // neither a code nor a table entry.
  for (int c = 0; c < chars; ++c) {
    const int fixed = FixedIndex(l.characters[static_cast<size_t>(c)]);
    if (fixed >= 0) index[static_cast<size_t>(c)] = fixed;
    else if (static_cast<int>(grouped.size()) < kClassCharacters) grouped.push_back(c);
    else r.dropped++;
  }
  if (!grouped.empty()) {
    std::vector<std::array<double, 16>> firsts;
    for (int c : grouped) {
      std::array<double, 16> f{};
      for (int j = 0; j < 16; ++j) f[static_cast<size_t>(j)] = mean[static_cast<size_t>(c)][static_cast<size_t>(j)];
      firsts.push_back(f);
    }
    // Never more groups than characters, as the seeding in Groups requires.
    const int k = std::min<int>(hwr::kClasses, static_cast<int>(grouped.size()));
    std::vector<std::array<double, 16>> centres;
    const std::vector<int> group = Groups(firsts, k, &centres);
    int next = 0;
    // A class is stored as a first place and a size only, so its members must take consecutive
    // places. These run from 0 and stay below 9,499, clear of the reserved ranges.
    for (int g = 0; g < k; ++g) {
      const int first = next;
      for (size_t i = 0; i < grouped.size(); ++i)
        if (group[i] == g) index[static_cast<size_t>(grouped[i])] = next++;
      // An empty group leaves its flag and size at zero.
      if (next == first) continue;
      dic[hwr::kDicClassFlags + g] = static_cast<char>(kClassFlag);
      dic[hwr::kDicClassSizes + g] = static_cast<char>(next - first);
      Put16(dic, hwr::kDicClassFirst + 2 * static_cast<size_t>(g), first);
      for (int j = 0; j < hwr::kPrototypeBytes; ++j)
        dic[hwr::kDicPrototypes + hwr::kPrototypeBytes * static_cast<size_t>(g) + j] =
            static_cast<char>(std::clamp<long>(std::lround(centres[static_cast<size_t>(g)][static_cast<size_t>(j)]), 0, 255));
      r.classes++;
    }
  }
  // Codes and the character table.
  for (int c = 0; c < chars; ++c) {
    const int at = index[static_cast<size_t>(c)];
    if (at < 0) continue;
    r.characters++;
    Put16(dic, hwr::kDicCharacterTable + 2 * static_cast<size_t>(at), l.characters[static_cast<size_t>(c)]);
    // Codes are laid out by byte position, not by character: byte k of all characters lies
    // together, kDicCharacters apart from byte k + 1. The template's means are rounded to a byte
    // first, because the quantisers are indexed by byte values.
    for (int k = 0; k < kCodeBytes; ++k) {
      const int hi = quant[static_cast<size_t>(2 * k)].level[std::clamp<long>(std::lround(mean[static_cast<size_t>(c)][static_cast<size_t>(2 * k)]), 0, 255)];
      const int lo = quant[static_cast<size_t>(2 * k + 1)].level[std::clamp<long>(std::lround(mean[static_cast<size_t>(c)][static_cast<size_t>(2 * k + 1)]), 0, 255)];
      dic[hwr::kDicCodes + static_cast<size_t>(hwr::kDicCharacters) * k + at] = static_cast<char>((hi << 4) | lo);
    }
  }
  if (report) *report = r;
  return dic;
}

}  // namespace tools
