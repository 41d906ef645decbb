/* Loaded by the loader tests: one export to resolve. */
int quenby_test_plugin_answer(void) { return 42; }
