/* A library under the print library's file name without its exports. */
__attribute__((visibility("default"))) int not_a_print_export(void) {
    return 0;
}
