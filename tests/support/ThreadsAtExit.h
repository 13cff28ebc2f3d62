#pragma once

namespace qv::test {

// Qt starts its threads detached (the D-Bus connection, the network bearer, QCA's key
// store), and the last of them is only told to stop by a static destructor at exit. Such a
// thread may still be tearing itself down when the leak checker stops the process to scan
// it, which crashes the checker now and then. Registered first thing in main, this waits at
// exit, after those destructors, until the process has one thread left (two seconds at most).
void waitAtExitForDetachedThreads();

}  // namespace qv::test
