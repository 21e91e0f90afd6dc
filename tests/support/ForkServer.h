// A test program's process start (loading some hundred libraries, the sanitizers' set-up of
// every global) costs more than most of its tests, and every test runs alone in a process of its
// own. Asked by the test launcher (tests/support/launch), a test program stops at the entry of
// its main, before any test code or Qt has run, and serves: for each test the launcher asks for,
// it forks a child that takes the launcher's arguments, standard streams and exit, and carries
// on into main as a process started afresh would. The launcher gives a server only to runs of
// the same program from the same folder in the same environment, so the state a child starts
// from is what any process of those runs starts from.
#pragma once

namespace forkserver {

// Run first in main. Without the launcher's request, returns at once. With it, this process
// becomes the server and only its forked children return, with argc and argv set to what their
// launcher was given.
void ServeIfAsked(int& argc, char**& argv);

} // namespace forkserver
