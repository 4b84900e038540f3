// Spooler stand-in for the plotter output tests:
//   devbase_spool_sink OUT [--stop-after N] [--exit STATUS]
// copies standard input to OUT (all of it, or only the first N bytes, then exits without
// reading further), then exits with STATUS (0 unless given).
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 64;
    long stop_after = -1;
    int status = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--stop-after") == 0)
            stop_after = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--exit") == 0)
            status = std::atoi(argv[i + 1]);
        else
            return 64;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 65;
    long copied = 0;
    int c;
    while ((stop_after < 0 || copied < stop_after) && (c = std::getchar()) != EOF) {
        std::fputc(c, out);
        ++copied;
    }
    if (std::fclose(out) != 0)
        return 66;
    return status;
}
