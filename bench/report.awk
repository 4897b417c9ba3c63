# rows.tsv to the results table (markdown) and, with -v checks=FILE, the checks:
# our program's ratio to the floor against the job's target (its first row: the
# default settings), and its rows against the fastest single-threaded other tool:
# one asked for one thread, or using no more CPU than 1.2 times its wall time. Our
# program spread over every core is shown beside them, against its own single run.
# A job with a peer holds its first row of ours against the peer's row: time and
# total output bytes, each against its target.
BEGIN { FS = "\t" }
{
  key = $1 SUBSEP $2
  if (!(key in seen)) { seen[key] = 1; order[++groups] = key; name[key] = $1; in_[key] = $2 }
  rows[key, ++count[key]] = $0
  if ($4 == "floor" && $5 > 0) { floor[key] = $6; floor_fastest[key] = $12 }
}
function fmt(x) { return x == "" ? "" : sprintf(x < 10 ? "%.3f" : "%.1f", x) }
END {
  print "| job | input | program | runs | wall s | × floor | CPU s | CPU/wall | peak MB | output bytes | note |"
  print "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---|"
  for (g = 1; g <= groups; g++) {
    key = order[g]; best = ""; best_label = ""; ours = ""; fastest = ""; fastest_label = ""
    peer = ""; peer_wall = ""; peer_out = ""
    spread = ""
    for (r = 1; r <= count[key]; r++) {
      split(rows[key, r], f, "\t")
      label = f[3]; kind = f[4]; n = f[5]; wall = f[6]; cpu = f[7]; peak = f[8]; note = f[9]
      if (n == 0) {
        printf "| %s | %s | %s | 0 | | | | | | | %s |\n", f[1], f[2], label, note
        continue
      }
      ratio = f[11] != "" ? sprintf("%.2f", f[11]) : \
              (key in floor) && floor[key] > 0 ? sprintf("%.2f", wall / floor[key]) : ""
      share = wall > 0 ? sprintf("%.2f", cpu / wall) : ""
      single = kind == "tool1" || (kind == "tool" && wall > 0 && cpu / wall <= 1.2)
      mark = kind == "ours" ? "**ours**" : kind == "spread" ? "**ours**, every core" : \
             kind == "floor" ? "floor" : single ? "one thread" : ""
      if (kind == "tool1" && cpu / wall > 1.2) mark = "one thread asked, more used"
      if (note != "") mark = mark (mark != "" ? "; " : "") note
      printf "| %s | %s | %s | %d | %s | %s | %s | %s | %.1f | %s | %s |\n", f[1], f[2], label, n,
             fmt(wall), ratio, fmt(cpu), share, peak / 1024, f[13], mark
      if (kind == "ours" && ours == "") {
        ours = wall; ours_ratio = ratio; ours_target = f[10]; ours_fastest = f[12]
        ours_label = label; ours_bytes = f[13]; peer = f[14]; peer_time = f[15]; peer_bytes = f[16]
      }
      if (label == f[14]) { peer_wall = wall; peer_out = f[13] }
      if (kind == "ours" && (fastest == "" || wall < fastest)) { fastest = wall; fastest_label = label }
      if (single && (best == "" || wall < best)) { best = wall; best_label = label }
      if (kind == "spread") { spread = wall; spread_label = label }
    }
    if (checks == "") continue
    line = name[key] " on " in_[key] ":"
    if (ours == "") { print line " our program did not run" > checks; continue }
    if (ours_target != "" && ours_target != "-" && ours_ratio != "")
      line = line sprintf(" %.2f× floor (target %s×: %s; fastest runs %.2f×);", ours_ratio,
                          ours_target, ours_ratio + 0 <= ours_target + 0 ? "met" : "MISSED",
                          ours_fastest / floor_fastest[key])
    if (best != "") {
      line = line sprintf(" fastest single-threaded tool %s %.3f s; ours with defaults %.3f s: %s",
                          best_label, best, ours, ours <= best ? "faster" : "SLOWER")
      if (fastest_label != "" && fastest < ours)
        line = line sprintf("; %s %.3f s: %s", fastest_label, fastest,
                            fastest <= best ? "faster" : "SLOWER")
    }
    if (spread != "" && spread > 0)
      line = line sprintf("; %s %.3f s: %.1f times as fast as one run", spread_label, spread,
                          ours / spread)
    print line > checks
    if (peer != "" && peer_wall != "" && peer_wall > 0 && peer_out > 0)
      printf "%s on %s: %s %.3f s, %d bytes; %s %.3f s, %d bytes: %.2f× its time (target %s×: %s), " \
             "%.2f× its bytes, %.2f %% fewer (target %s×: %s)\n", name[key], in_[key], ours_label,
             ours, ours_bytes, peer, peer_wall, peer_out, ours / peer_wall, peer_time,
             ours / peer_wall <= peer_time + 0 ? "met" : "MISSED", ours_bytes / peer_out,
             100 * (1 - ours_bytes / peer_out), peer_bytes,
             ours_bytes / peer_out <= peer_bytes + 0 ? "met" : "MISSED" > checks
  }
}
