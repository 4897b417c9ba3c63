# One entry's runs (lines: wall user sys peak_kb status) to one line of rows.tsv:
# job, input, label, kind, runs, median wall, median CPU, highest peak, note, target.
function median(v, n,    i, j, t) {
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{ n++; wall[n] = $1; cpu[n] = $2 + $3; if ($4 > peak) peak = $4 }
END {
  OFS = "\t"
  if (n == 0) { print job, input, label, kind, 0, "", "", "", note, target; exit }
  print job, input, label, kind, n, median(wall, n), median(cpu, n), peak, note, target
}
