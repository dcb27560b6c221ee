// Linked into the program in coverage builds only. A failing run ends with
// _exit, which skips the profile runtime's exit hook, so the profile is
// written here first; otherwise no failure path would count as covered.
extern "C" int __llvm_profile_write_file(void);
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status) {
    __llvm_profile_write_file();
    __real__exit(status);
}
