// A program with its own fatal-check binding that reads broken sources, a
// nesting too deep and a tree too large for the store through the document:
// no check fails, so the binding is never called and the program ends well.
#include <minicc/assert_hosted.h>
#include <minicc/document.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

void assert_fail(const char* condition, const char* file, unsigned int line, const char* function) {
    fprintf(stderr, "own binding called: %s (%s:%u, %s)\n", condition, file, line, function);
    exit(2);
}

static std::string full_tree(int depth) {
    if (depth == 0) return "return 1";
    return "if (1) " + full_tree(depth - 1) + " else " + full_tree(depth - 1);
}

int main() {
    std::string deep;
    for (int i = 0; i < 1001; i++) deep += "if (1) ";
    deep += "return 0";
    const std::string sources[] = {"return x", "if (1 return 2", ";",       "{ }",
                                   deep,       full_tree(16),    "return 1"};
    for (const std::string& source : sources) {
        minicc_document* doc = minicc_parse_document((const uint8_t*)source.data(), source.size());
        if (!doc) return 1;
        printf("%zu statements, %zu errors\n", doc->statement_count, doc->error_count);
        minicc_document_free(doc);
    }
    return 0;
}
