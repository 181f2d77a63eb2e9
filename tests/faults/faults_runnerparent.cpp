// faults_runnerparent: a parent that runs its arguments as a compiler through CCommandRunner, from
// its main thread, and waits for as long as the child runs. The fault test kills this process
// with SIGKILL and checks that the child went with it.

#include <QCoreApplication>
#include <QStringList>

#include "compile/commandrunner.h"

int main(int argc, char** argv)
{
    QCoreApplication Application(argc, argv);
    QStringList Arguments = QCoreApplication::arguments();
    Arguments.removeFirst();
    CCommandRunner Runner;
    CORVTString Output;
    Runner.RunArguments(Arguments, Output);
    return 0;
}
