// A document kept through changes, as the language server keeps it, over
// arbitrary texts and edits: after each edit its line starts are those of
// the text indexed afresh, and its statements, errors, fixes, related places
// and tokens those of a full reading.
//
// The input is a text, a NUL, and then edits of three bytes and a text each:
// where the edit starts (the first byte's share of the text's size), how many
// bytes it deletes (the second's low four bits), whether the document is
// settled after it (the second's fifth bit; always after the last edit) and
// how many bytes it inserts (the third's low three bits), those bytes
// following.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "capture.h"
#include "document_difference.h"
#include "text_document.h"

// The document never hands a statement with an error to the library, whose
// checks then never fail.
void assert_fail(const char* condition, const char* file, unsigned int line, const char*) {
    fuzz_check(false, "check '%s' at %s:%u", condition, file, line);
    abort();
}

// After every change the statements and errors read through the gap; now
// and then (settle) the document is settled and its public arrays compared
// too, so that the gap also moves over several changes in a row.
static void check(text_document* document, bool settle) {
    line_index fresh;
    line_index_build(&fresh, (const uint8_t*)document->text.data(), document->text.size());
    fuzz_check(fresh.starts == document->lines.starts, "the line starts differ");
    minicc_document* full =
        minicc_parse_document((const uint8_t*)document->text.data(), document->text.size());
    std::string difference = document_difference(document->parsed, full, true);
    fuzz_check(difference.empty(), "through the gap: %s", difference.c_str());
    if (settle) {
        text_document_settle(document);
        difference = document_difference(document->parsed, full);
        fuzz_check(difference.empty(), "settled: %s", difference.c_str());
    }
    minicc_document_free(full);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    const uint8_t* nul = (const uint8_t*)memchr(data, 0, size);
    const uint8_t* p = nul ? nul : end;
    text_document document = {"file:///fuzz", 0, std::string(), {}, nullptr};
    text_document_replace(&document, 0, 0, std::string((const char*)data, (size_t)(p - data)));
    text_document_parse(&document);
    check(&document, true);
    if (p < end) p++;
    while (end - p >= 3) {
        size_t text_size = document.text.size();
        size_t start = (size_t)p[0] * (text_size + 1) / 256;
        size_t deleted = p[1] & 15;
        bool settle = (p[1] & 16) != 0;
        if (deleted > text_size - start) deleted = text_size - start;
        size_t inserted = p[2] & 7;
        p += 3;
        if (inserted > (size_t)(end - p)) inserted = (size_t)(end - p);
        text_document_replace(&document, start, start + deleted,
                              std::string((const char*)p, inserted));
        p += inserted;
        check(&document, settle || end - p < 3);
    }
    text_document_release(&document);
    return 0;
}
