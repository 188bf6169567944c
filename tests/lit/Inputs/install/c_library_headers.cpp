// The C library's malloc.h and printf.h beside minicc's: with the installed
// flags each name finds its own header, and neither hides the other.
#include <malloc.h>
#include <minicc/malloc.h>
#include <minicc/printf.h>
#include <printf.h>

int main() {
    size_t usable = malloc_usable_size(nullptr);   // the C library's malloc.h
    void* block = malloc_class_arena(PA_INT + 1);  // minicc's, and the C library's printf.h
    _printf("%u\n", (uint32_t)(usable + (block ? 1 : 0)));  // minicc's printf.h
    return 0;
}
