/* A C program that asks for the layout and the fixed text of sources, and
 * frees each text it is given. */
#include <minicc/document.h>
#include <stdio.h>
#include <string.h>

static void show(const char* what, const char* source) {
    char* text;
    size_t length;
    enum minicc_text_status status =
        what[1] == 'o' ? minicc_format_source((const uint8_t*)source, strlen(source), &text, &length)
                       : minicc_fix_source((const uint8_t*)source, strlen(source), &text, &length);
    printf("%s %d [%.*s]\n", what, (int)status, text ? (int)length : 4, text ? text : "none");
    minicc_text_free(text);
}

int main(void) {
    show("format", "if (1) return 2 else return 3");
    show("format", "return x");
    show("fix", "retrun 1");
    show("fix", "if 1) x");
    return 0;
}
