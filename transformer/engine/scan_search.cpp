/*
 * Picks the JPEG scan script that codes an image's coefficients in the fewest bytes. A pool
 * collects the scans the search may ask about, counts their symbols in shared passes and turns
 * each tally into a byte cost. Plans are then built from those costs alone, since the costs of
 * scans simply add up: dynamic programming splits the AC band of each component, and a few DC
 * layouts are compared directly. smallest_script weighs the result against the sequential and
 * library scripts by estimate, then lays out the near winners exactly. Every scan has to be in the
 * pool before it is measured, and plans may look up only scans that were added.
 */
#include "transformer/engine/scan_search.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "transformer/engine/band_tally.h"

namespace {

// Coefficients a band may end at. With 0 in front and 63 behind they give 7 points and so 21
// bands, from 1-2 up to 21-63.
constexpr int kSplits[] = {2, 5, 8, 12, 20};
constexpr int kDeepest = kDeepestBand;
constexpr int kLastCoefficient = 63;
constexpr int kMostBlocksInMcu = 10;  // of a scan of several components

using Band = SpectralBand;

jpeg_scan_info scan_of(int count, const int* components, int ss, int se, int ah, int al) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = count;
  for (int i = 0; i < count; ++i) scan.component_index[i] = components[i];
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

jpeg_scan_info component_scan(int ci, int ss, int se, int ah, int al) {
  return scan_of(1, &ci, ss, se, ah, al);
}

// Needs at most MAX_COMPS_IN_SCAN components, as scan_of reads component_count entries of the
// array; callers test interleavable first.
jpeg_scan_info every_component_scan(const ScanImage& image, int ss, int se, int ah, int al) {
  int all[MAX_COMPS_IN_SCAN] = {0, 1, 2, 3};
  return scan_of(image.component_count, all, ss, se, ah, al);
}

// Whether every component fits one scan.
bool interleavable(const ScanImage& image) {
  if (image.component_count > MAX_COMPS_IN_SCAN) return false;
  int blocks = 0;
  for (int ci = 0; ci < image.component_count; ++ci)
    blocks += image.components[ci].h * image.components[ci].v;
  return blocks <= kMostBlocksInMcu;
}

using ScanKey = std::tuple<int, int, int, int, int, int, int, int, int>;

// Unused component places become -1, so the zeros scan_of leaves there cannot be mistaken for
// component 0.
ScanKey key_of(const jpeg_scan_info& scan) {
  const int* c = scan.component_index;
  return {scan.comps_in_scan, c[0], scan.comps_in_scan > 1 ? c[1] : -1,
          scan.comps_in_scan > 2 ? c[2] : -1, scan.comps_in_scan > 3 ? c[3] : -1,
          scan.Ss, scan.Se, scan.Ah, scan.Al};
}

// Every band between two split points (or the ends).
std::vector<Band> every_band() {
  // The start is point 0, not 1, because a band begins one past its left point: points 0 and 5
  // give 1-5, points 5 and 12 give 6-12. DC is thereby in no band.
  std::vector<int> points = {0};
  points.insert(points.end(), std::begin(kSplits), std::end(kSplits));
  points.push_back(kLastCoefficient);
  std::vector<Band> bands;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j) bands.push_back({points[i] + 1, points[j]});
  return bands;
}

// Candidate scans, each counted once, and their approximate bytes. The scans over
// the search's bands are counted together, band by band; the rest one by one.
class ScanPool {
 public:
  // The position is taken before the push, so index_ maps a key to its place in scans_, and
  // tallies_ and costs_ follow the same order. A scan added again keeps its first place.
  void add(const jpeg_scan_info& scan) {
    if (index_.emplace(key_of(scan), scans_.size()).second) scans_.push_back(scan);
  }
  void add(const std::vector<jpeg_scan_info>& scans) {
    for (const jpeg_scan_info& scan : scans) add(scan);
  }
  // Call it once the last scan is added: it sizes tallies_ and costs_ to the pool of that moment,
  // and a scan added later would have an index past their ends.
  void measure(const ScanImage& image) {
    std::set<ScanKey> from_bands;
    const std::vector<Band> all = every_band();
    for (int ci = 0; ci < image.component_count; ++ci) {
      std::vector<BandTallies> bands = tally_bands(image, ci, all);
      for (std::size_t b = 0; b < bands.size(); ++b) {
        const Band& band = all[b];
        for (int al = 0; al <= kDeepest; ++al)
          keep(component_scan(ci, band.ss, band.se, 0, al), bands[b].first[al], &from_bands);
        for (int ah = 1; ah <= kDeepest; ++ah)
          keep(component_scan(ci, band.ss, band.se, ah, ah - 1), bands[b].refine[ah], &from_bands);
      }
    }
    tallies_.resize(scans_.size());
    // What the band pass did not cover: DC scans, scans of several components, and scans of given
    // scripts whose bands do not match two split points. tally_scans answers in the order of rest,
    // so the index ties the two together.
    std::vector<jpeg_scan_info> rest;
    for (const jpeg_scan_info& scan : scans_)
      if (from_bands.count(key_of(scan)) == 0) rest.push_back(scan);
    std::vector<ScanTally> counted = tally_scans(image, rest);
    for (std::size_t i = 0; i < rest.size(); ++i) tallies_[index_.at(key_of(rest[i]))] = counted[i];
    costs_.clear();
    for (std::size_t i = 0; i < scans_.size(); ++i)
      costs_.push_back(approximate_scan_bytes(scans_[i], tallies_[i]));
  }
  // Throws std::out_of_range for a scan that was never added, so add_candidates must cover
  // whatever the plans ask for.
  long cost(const jpeg_scan_info& scan) const { return costs_[index_.at(key_of(scan))]; }
  const ScanTally& tally(const jpeg_scan_info& scan) const {
    return tallies_[index_.at(key_of(scan))];
  }

 private:
  // Tallies for scans absent from the pool are dropped. A kept key goes into the set so that
  // measure does not count the scan a second time.
  void keep(const jpeg_scan_info& scan, const ScanTally& tally, std::set<ScanKey>* kept) {
    auto found = index_.find(key_of(scan));
    if (found == index_.end()) return;
    tallies_.resize(scans_.size());
    tallies_[found->second] = tally;
    kept->insert(found->first);
  }

  std::vector<jpeg_scan_info> scans_;
  std::map<ScanKey, std::size_t> index_;
  std::vector<ScanTally> tallies_;
  std::vector<long> costs_;
};

// Has to stay in step with ac_plan and dc_plan: a band, depth or component grouping tried there
// but not added here makes the cost lookup throw.
void add_candidates(const ScanImage& image, ScanPool* pool) {
  for (int ci = 0; ci < image.component_count; ++ci) {
    for (const Band& band : every_band()) {
      for (int al = 0; al <= kDeepest; ++al) pool->add(component_scan(ci, band.ss, band.se, 0, al));
      for (int ah = 1; ah <= kDeepest; ++ah)
        pool->add(component_scan(ci, band.ss, band.se, ah, ah - 1));
    }
    pool->add(component_scan(ci, 0, 0, 0, 0));
    pool->add(component_scan(ci, 0, 0, 0, 1));
    pool->add(component_scan(ci, 0, 0, 1, 0));
  }
  if (image.component_count > 1 && interleavable(image)) {
    pool->add(every_component_scan(image, 0, 0, 0, 0));
    pool->add(every_component_scan(image, 0, 0, 0, 1));
    pool->add(every_component_scan(image, 0, 0, 1, 0));
  }
  if (image.component_count == 3 && interleavable(image)) {
    int chroma[2] = {1, 2};
    pool->add(scan_of(2, chroma, 0, 0, 0, 0));
    pool->add(scan_of(2, chroma, 0, 0, 0, 1));
    pool->add(scan_of(2, chroma, 0, 0, 1, 0));
  }
}

// Scans of a script in the part they go to: first scans (DC, then AC), then
// refinement scans, the deepest first.
struct Plan {
  long cost = 0;
  std::vector<jpeg_scan_info> first, refine;

  void take(const ScanPool& pool, const jpeg_scan_info& scan) {
    // Ah is 0 for a scan that sends coefficients for the first time; above 0 it is the bit
    // position the scan refines from.
    cost += pool.cost(scan);
    (scan.Ah == 0 ? first : refine).push_back(scan);
  }
  void append(const Plan& other) {
    cost += other.cost;
    first.insert(first.end(), other.first.begin(), other.first.end());
    refine.insert(refine.end(), other.refine.begin(), other.refine.end());
  }
};

// A first scan at depth and the refinement scans down to the last bit, over band.
Plan band_plan(const ScanPool& pool, int ci, const Band& band, int depth) {
  // Depth 2 gives a first scan with Al 2, then refinements 2 to 1 and 1 to 0. At depth 0 the loop
  // does not run and the first scan is complete in itself.
  Plan plan;
  plan.take(pool, component_scan(ci, band.ss, band.se, 0, depth));
  for (int ah = depth; ah >= 1; --ah) plan.take(pool, component_scan(ci, band.ss, band.se, ah, ah - 1));
  return plan;
}

// A tie goes to a, the plan found earlier. The result refers to one of the arguments, so copy it
// within the same expression when an argument is a temporary.
const Plan& cheaper(const Plan& a, const Plan& b) { return b.cost < a.cost ? b : a; }

std::vector<int> split_points() {
  std::vector<int> points = {0};
  points.insert(points.end(), std::begin(kSplits), std::end(kSplits));
  points.push_back(kLastCoefficient);
  return points;
}

// The cheapest run of bands from coefficient 1 to 63, band_cost giving the plan of
// each band between two split points.
template <typename BandCost>
Plan cheapest_partition(BandCost band_cost) {
  std::vector<int> points = split_points();
  // ending[j] is the cheapest plan for coefficients 1 to points[j]; ending[0] stays empty at cost
  // 0. Each later entry adds one last band to an earlier entry: for points[2], which is 5, that is
  // band 1-5 alone, or the best plan to 2 followed by band 3-5. This finds the optimum because the
  // cost of a band does not depend on the bands before it.
  std::vector<Plan> ending(points.size());
  for (std::size_t j = 1; j < points.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      Plan plan = ending[i];
      plan.append(band_cost(Band{points[i] + 1, points[j]}));
      // The first try is taken unconditionally, since a fresh ending[j] has cost 0 and no real
      // plan would beat it.
      if (i == 0 || plan.cost < ending[j].cost) ending[j] = plan;
    }
  }
  return ending.back();
}

// Bands between split points, each at its best depth with refinement scans over
// itself; or every band at one depth, with the refinement scans of each bit over
// bands of their own.
Plan ac_plan(const ScanPool& pool, int ci) {
  Plan best = cheapest_partition([&](const Band& band) {
    Plan own = band_plan(pool, ci, band, 0);
    for (int depth = 1; depth <= kDeepest; ++depth) own = cheaper(own, band_plan(pool, ci, band, depth));
    return own;
  });
  // Depth 0 is left out, as without refinement scans the first search already covers it. One depth
  // for the whole component is what lets refinement bands differ from the first bands: at every
  // step all coefficients stand at the same bit, so a refinement may cross the borders of earlier
  // bands.
  for (int depth = 1; depth <= kDeepest; ++depth) {
    Plan shared = cheapest_partition([&](const Band& band) {
      Plan first;
      first.take(pool, component_scan(ci, band.ss, band.se, 0, depth));
      return first;
    });
    for (int ah = depth; ah >= 1; --ah) {
      shared.append(cheapest_partition([&](const Band& band) {
        Plan refine;
        refine.take(pool, component_scan(ci, band.ss, band.se, ah, ah - 1));
        return refine;
      }));
    }
    best = cheaper(best, shared);
  }
  return best;
}

// The DC coefficients at depth 0, or at depth 1 with a refinement scan.
Plan dc_plan(const ScanPool& pool, const jpeg_scan_info& depth_zero) {
  Plan whole, halves;
  whole.take(pool, depth_zero);
  // Both copies start with Ah and Al 0, so they become the pair 0/1 and 1/0, on the same
  // components as depth_zero.
  jpeg_scan_info first = depth_zero, refine = depth_zero;
  first.Al = 1;
  refine.Ah = 1;
  halves.take(pool, first);
  halves.take(pool, refine);
  return cheaper(whole, halves);
}

Plan dc_plan(const ScanPool& pool, const ScanImage& image) {
  Plan separate;
  for (int ci = 0; ci < image.component_count; ++ci)
    separate.append(dc_plan(pool, component_scan(ci, 0, 0, 0, 0)));
  // The scans looked up below are in the pool only under these same conditions, the split into one
  // and two components only for exactly three.
  if (image.component_count == 1 || !interleavable(image)) return separate;
  Plan best = cheaper(separate, dc_plan(pool, every_component_scan(image, 0, 0, 0, 0)));
  if (image.component_count != 3) return best;
  int chroma[2] = {1, 2};
  Plan split = dc_plan(pool, component_scan(0, 0, 0, 0, 0));
  split.append(dc_plan(pool, scan_of(2, chroma, 0, 0, 0, 0)));
  return cheaper(best, split);
}

std::vector<jpeg_scan_info> script_of(const ScanPool& pool, const ScanImage& image) {
  Plan dc = dc_plan(pool, image);
  // The DC first scans lead the script, because a progressive decoder needs the DC of a component
  // before its AC scans. The DC refinements are set aside here and put back after the AC ones.
  Plan whole = dc;
  whole.refine.clear();
  for (int ci = 0; ci < image.component_count; ++ci) whole.append(ac_plan(pool, ci));
  whole.refine.insert(whole.refine.end(), dc.refine.begin(), dc.refine.end());
  // Deepest first keeps the refinements of any coefficient in falling bit order. Stability leaves
  // equal depths as they were appended: with AC depths 2, 1 and 2, 1 from two components and a DC
  // refinement at 1, the result is 2, 2, 1, 1 and then the DC scan.
  std::stable_sort(whole.refine.begin(), whole.refine.end(),
                   [](const jpeg_scan_info& a, const jpeg_scan_info& b) { return a.Ah > b.Ah; });
  std::vector<jpeg_scan_info> script = whole.first;
  script.insert(script.end(), whole.refine.begin(), whole.refine.end());
  return script;
}

std::vector<jpeg_scan_info> sequential_script(const ScanImage& image) {
  if (interleavable(image)) return {every_component_scan(image, 0, kLastCoefficient, 0, 0)};
  std::vector<jpeg_scan_info> script;
  for (int ci = 0; ci < image.component_count; ++ci)
    script.push_back(component_scan(ci, 0, kLastCoefficient, 0, 0));
  return script;
}

long approximate_bytes(const ScanPool& pool, const ScanImage& image,
                       const std::vector<jpeg_scan_info>& script) {
  // Interval markers depend on which scan precedes which, so they are added for the script as a
  // whole and are not part of a pool cost.
  long bytes = restart_marker_bytes(image, script);
  for (const jpeg_scan_info& scan : script) bytes += pool.cost(scan);
  return bytes;
}

// The exact bytes of each script, from one walk over the scans they hold.
std::vector<long> exact_bytes(const ScanPool& pool, const ScanImage& image,
                              const std::vector<std::vector<jpeg_scan_info>>& scripts) {
  // Scripts are flattened into one list, and next below cuts the results apart again in the same
  // order. A scan found in two scripts is laid out once for each.
  std::vector<jpeg_scan_info> scans;
  std::vector<ScanTally> tallies;
  for (const std::vector<jpeg_scan_info>& script : scripts)
    for (const jpeg_scan_info& scan : script) {
      scans.push_back(scan);
      tallies.push_back(pool.tally(scan));
    }
  std::vector<long> each = exact_scan_bytes(image, scans, tallies);
  std::vector<long> totals;
  std::size_t next = 0;
  for (const std::vector<jpeg_scan_info>& script : scripts) {
    long total = restart_marker_bytes(image, script);
    for (std::size_t i = 0; i < script.size(); ++i) total += each[next++];
    totals.push_back(total);
  }
  return totals;
}

}  // namespace

std::vector<jpeg_scan_info> searched_script(const ScanImage& image) {
  ScanPool pool;
  add_candidates(image, &pool);
  pool.measure(image);
  return script_of(pool, image);
}

// Only the scripts within half a percent of the best estimate are laid out exactly:
// the estimate's stuffing is the one part that is not exact, and it is smaller.
ScriptChoice smallest_script(const ScanImage& image,
                             const std::vector<jpeg_scan_info>& library_script) {
  ScanPool pool;
  add_candidates(image, &pool);
  std::vector<std::vector<jpeg_scan_info>> scripts = {sequential_script(image)};
  // When the components cannot all share a scan, a library script is still usable if each of its
  // scans has a single component.
  bool shares_scans = std::any_of(library_script.begin(), library_script.end(),
                                  [](const jpeg_scan_info& scan) { return scan.comps_in_scan > 1; });
  if (!library_script.empty() && (interleavable(image) || !shares_scans))
    scripts.push_back(library_script);
  for (const std::vector<jpeg_scan_info>& script : scripts) pool.add(script);
  pool.measure(image);
  scripts.push_back(script_of(pool, image));

  std::vector<long> estimates;
  for (const std::vector<jpeg_scan_info>& script : scripts)
    estimates.push_back(approximate_bytes(pool, image, script));
  long best_estimate = *std::min_element(estimates.begin(), estimates.end());
  std::vector<std::vector<jpeg_scan_info>> close;
  // The 64 bytes keep the margin useful for tiny images: a best of 100000 admits up to 100564, a
  // best of 1000 up to 1069. The best estimate itself passes, so close is never empty.
  for (std::size_t i = 0; i < scripts.size(); ++i)
    if (estimates[i] <= best_estimate + best_estimate / 200 + 64) close.push_back(scripts[i]);
  std::vector<long> exact = exact_bytes(pool, image, close);
  std::size_t best = 0;
  // Strictly smaller, so a tie keeps the earlier script: sequential, then library, then searched.
  for (std::size_t i = 1; i < close.size(); ++i)
    if (exact[i] < exact[best]) best = i;
  return {close[best], exact[best]};
}
