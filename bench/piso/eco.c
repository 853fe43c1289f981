/* The floor of the headless host's pipelined requests: a line echo in C
 * (stdio, one line in, the same line out and flushed). */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    char* linha = NULL;
    size_t capacidade = 0;
    while (getline(&linha, &capacidade, stdin) > 0) {
        fputs(linha, stdout);
        fflush(stdout);
    }
    free(linha);
    return 0;
}
