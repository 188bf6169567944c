# Runs the cases read from standard input, one a line: a source as a printf
# format ('#' lines and empty ones are left out). For each it prints the
# case, then what `minicc-parse -k` writes on standard error after the size
# line (the reports alone: the trees go to standard output as a digraph)
# and its status, then the summary of the JSON document with its fixes
# and related places (the statements too, to show where the reading went
# on), which must pass the JSON checks against that report.
while IFS= read -r format; do
    case $format in "#"* | "") continue ;; esac
    printf "$format" > in.c
    printf "case: %s\n" "$format"
    minicc-parse -k --dot in.c 2> err > /dev/null
    echo "exit $?"
    sed 1d err
    minicc-parse --json -k in.c > in.json 2> /dev/null
    "$@" in.c in.json --file in.c --report err --keep-going > /dev/null || echo "json-check failed"
    python3 "$(dirname "$0")/../document_summary.py" in.json --fixes
done
