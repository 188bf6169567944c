# Runs the cases of json.test.cases read from standard input, one a line: a
# file's name without .c, a tab, and the runs it takes, among
#   parse   minicc-parse --json: the case, its status and the checker's line,
#           in parse.out
#   keep    the same with -k --max-errors=0, in keep.out
#   error   the error member of parse's document, exactly, in errors.out
#   tokens  minicc-parse --tokens --json, as parse, in tokens.out
# ('#' lines and empty ones are left out). The runs of a file go in that
# order, whatever the row's. The JSON checker's command is the arguments.
tab=$(printf '\t')
: > parse.out
: > keep.out
: > errors.out
: > tokens.out
while IFS= read -r line; do
    case $line in "#"* | "") continue ;; esac
    f=${line%%"$tab"*}
    runs=" ${line#*"$tab"} "
    case $runs in *" parse "*)
        echo "case $f"
        minicc-parse --json "$f.c" > "$f.json" 2> "$f.err"
        echo "exit $?"
        "$@" "$f.c" "$f.json" --file "$f.c" --report "$f.err"
        ;;
    esac >> parse.out
    case $runs in *" keep "*)
        echo "case $f"
        minicc-parse --json -k --max-errors=0 "$f.c" > "$f.k.json" 2> "$f.k.err"
        echo "exit $?"
        "$@" "$f.c" "$f.k.json" --file "$f.c" --report "$f.k.err" --keep-going
        ;;
    esac >> keep.out
    case $runs in *" error "*)
        python3 -c "import json, sys; print(json.dumps(json.load(open(sys.argv[1]))['error']))" \
            "$f.json"
        ;;
    esac >> errors.out
    case $runs in *" tokens "*)
        echo "case $f"
        minicc-parse --tokens --json "$f.c" > "$f.tokens.json" 2> /dev/null
        echo "exit $?"
        "$@" "$f.c" "$f.tokens.json"
        ;;
    esac >> tokens.out
done
