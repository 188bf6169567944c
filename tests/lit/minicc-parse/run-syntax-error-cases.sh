# Runs the cases read from standard input, one a line: the name of a file
# without .c, in the current directory ('#' lines and empty ones are left
# out). For each it prints the case, what minicc-parse --dot writes on
# standard error (the size line, the library's diagnostic line and the
# report) and its status. The trees go to standard output as a digraph, and
# are left out.
while IFS= read -r f; do
    case $f in "#"* | "") continue ;; esac
    echo "case $f"
    minicc-parse --dot "$f.c" 2>&1 > /dev/null
    echo "exit $?"
done
