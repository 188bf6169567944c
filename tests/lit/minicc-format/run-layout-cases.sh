# Runs the cases of layout.test.cases read from standard input; prints a
# FAIL line for each case that goes wrong and, at the end, how many ran.
# The tokens (types and texts, not places) and the trees of the text must be
# those of the source.
tab=$(printf '\t')
n=0
while IFS= read -r line; do
    case $line in "#"* | "") continue ;; esac
    input=${line%%"$tab"*}
    want=${line#*"$tab"}
    n=$((n + 1))
    printf "$input" > in.c
    printf "$want" > want
    minicc-format in.c > got 2> err
    status=$?
    minicc-format - < in.c > got-stdin 2>> err
    minicc-format got > again 2>> err
    for f in in.c got; do
        minicc-parse --tokens $f | sed 's/^[^ ]* *//' > $f.tokens
        minicc-parse $f 2>&1 | sed 1d > $f.trees
    done
    if [ $status -ne 0 ] || [ -s err ] || ! cmp -s want got || ! cmp -s want got-stdin ||
        ! cmp -s want again || ! cmp -s in.c.tokens got.tokens || ! cmp -s in.c.trees got.trees; then
        echo "FAIL: $input (status $status)"
        od -c got
        cat err
    fi
done
echo "cases: $n"
