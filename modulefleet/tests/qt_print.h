// Lets GoogleTest show QString and QStringList values as text in failures.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    for (const QString& text : list) *out << "\n  \"" << text.toStdString() << '"';
}
