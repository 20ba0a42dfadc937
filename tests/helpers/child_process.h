#pragma once

#include <QProcess>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif

// Has `process` stopped by the system when the test that started it ends,
// however it ends: a test aborted by a fatal failure or its watchdog never
// runs the destructors that would stop it, and a program left running
// would hold its ports and files for the tests after it.
inline void endWithTheTest(QProcess &process)
{
#if defined(Q_OS_LINUX)
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}
