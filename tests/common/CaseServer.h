// The case server of a test executable (see CaseProtocol.h for why).
//
// A test executable started with "--tec-case-server=<socket>" listens on
// that socket and forks a child for every case a launcher asks for; it ends
// after half a minute without a case.  Usage, first thing in main:
//
//     if (tectest::ServeCasesIfAsked(argc, argv)) return 0;
//
// which returns true in the server once it ends, and false in every child
// (with the case's arguments, environment, working folder and standard
// streams in place) and in a process started any other way.
#pragma once

namespace tectest {

bool ServeCasesIfAsked(int& argc, char**& argv);

} // namespace tectest
