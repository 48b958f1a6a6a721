// A folder's test executable is made of its groups' object files (see
// tec_test in cmake/TecHelpers.cmake); the build tool wants one source file
// of its own, and this is it.
