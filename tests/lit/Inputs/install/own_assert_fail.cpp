// A program with a fatal-check binding of its own: linked against
// libminicc.a, it keeps this one and the library's hosted report stays out.
#include <minicc/assert_hosted.h>
#include <minicc/parser.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    fprintf(stderr, "own binding: %s (%s:%u, %s)\n", condition, file, line, function);
    exit(2);
}

int main() {
    const char* source = "return x";
    token_reader reader = {false, {}, {(const uint8_t*)source, 0, (int)strlen(source)}};
    parse_statement(&reader);
    return 0;
}
