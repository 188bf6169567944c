// minicc-parse's binding of the fatal check, met by a check that no input
// explains: one that fails outside any parse, as a fault inside minicc would.
// The binding must give the C library's report and status 1, not take it for
// a syntax error.
#include "assert_hosted.h"

int main() {
    assert_hosted_fail("a fault inside minicc");
    return 0;
}
