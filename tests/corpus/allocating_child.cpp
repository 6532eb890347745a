// A child for the bounded-run tests: allocates and touches the megabytes it is
// given, then says whether it could.
#include <cstdio>
#include <cstdlib>
#include <new>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::size_t bytes = std::strtoull(argv[1], nullptr, 10) << 20;
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block) {
        std::puts("refused");
        return 3;
    }
    // Every page touched, through a volatile pointer that the compiler keeps.
    volatile char* pages = block;
    for (std::size_t at = 0; at < bytes; at += 4096)
        pages[at] = 1;
    std::puts("allocated");
    std::free(block);
    return 0;
}
