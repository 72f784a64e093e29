#include "programs/tarvane-assets/AssetTool.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    AssetTool tool(&out, &err);
    const int result = tool.run(app.arguments().mid(1));
    out.close();
    err.close();
    return result;
}
