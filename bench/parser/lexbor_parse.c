// SPDX-License-Identifier: GPL-3.0-or-later
// The anchor of bench/parser/vs_lexbor.sh: reads one file and builds Lexbor's HTML document of it,
// nothing else (no selection, no output), so that a whole process of it is the parse-only time.
//
//   lexbor_parse PAGEFILE

#include <lexbor/html/html.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: lexbor_parse PAGEFILE\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* bytes = malloc(size > 0 ? (size_t)size : 1);
    if (!bytes || fread(bytes, 1, (size_t)size, file) != (size_t)size) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    fclose(file);
    lxb_html_document_t* document = lxb_html_document_create();
    if (!document || lxb_html_document_parse(document, bytes, (size_t)size) != LXB_STATUS_OK) {
        fprintf(stderr, "%s: not parsed\n", argv[1]);
        return 1;
    }
    lxb_html_document_destroy(document);
    free(bytes);
    return 0;
}
