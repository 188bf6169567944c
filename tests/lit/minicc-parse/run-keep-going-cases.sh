# Runs the cases read from standard input, one a line: a name, a tab and the
# source as a printf format ('#' lines and empty ones are left out). For each
# it writes NAME.c and prints the case, the status of `minicc-parse --json -k`
# and the summary of its document, which must pass the JSON checks against
# the reports on standard error. The JSON checker's command is the arguments.
tab=$(printf '\t')
while IFS= read -r line; do
    case $line in "#"* | "") continue ;; esac
    f=${line%%"$tab"*}
    printf "${line#*"$tab"}" > "$f.c"
    echo "case $f"
    minicc-parse --json -k "$f.c" > "$f.json" 2> "$f.err"
    echo "exit $?"
    "$@" "$f.c" "$f.json" --file "$f.c" --report "$f.err" --keep-going > /dev/null ||
        echo "json-check failed"
    python3 "$(dirname "$0")/../document_summary.py" "$f.json"
done
