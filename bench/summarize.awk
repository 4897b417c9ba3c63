# The floor's runs and one entry's runs (lines: wall user sys peak_kb status round
# output_bytes) to one line of rows.tsv: job, input, label, kind, runs, median wall,
# median CPU, highest peak, note, target, ratio to the floor, fastest wall, median
# output bytes, and the job's peer with its time and bytes targets. The ratio is the median of the
# ratios of runs in the same round, which ran next to each other: a slow phase of a
# shared machine then falls on both sides of a ratio.
function median(v, n,    i, j, t) {
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
FILENAME == ARGV[1] && NR == FNR { floor_wall[$6] = $1; next }
{
  n++; wall[n] = $1; cpu[n] = $2 + $3; bytes[n] = $7; if ($4 > peak) peak = $4
  if (n == 1 || $1 < fastest) fastest = $1
  if (($6 in floor_wall) && floor_wall[$6] > 0) ratio[++paired] = $1 / floor_wall[$6]
}
END {
  OFS = "\t"
  if (n == 0) {
    print job, input, label, kind, 0, "", "", "", note, target, "", "", "", peer, peer_time, peer_bytes
    exit
  }
  print job, input, label, kind, n, median(wall, n), median(cpu, n), peak, note, target,
        paired ? median(ratio, paired) : "", fastest, median(bytes, n), peer, peer_time, peer_bytes
}
