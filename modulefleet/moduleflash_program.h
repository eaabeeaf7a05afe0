// The moduleflash that modulefleet runs: the one installed beside
// modulefleet's own executable (so a build tree or a package uses its own
// pair), else the first on PATH; and its version, asked once per run.
#pragma once

#include <QString>

// Empty when there is none.
QString locateModuleflash();
// "0.0.1.0" from "moduleflash 0.0.1.0"; empty when it does not say within a few seconds.
QString moduleflashVersion(const QString& program);
