// How long this process has been running: from its creation by the system when that is known, else from the first call.
#include "startupclock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <time.h>
#include <unistd.h>
#endif

namespace StartupClock {

namespace {

#ifdef Q_OS_LINUX
// The process start in seconds since boot, from /proc/self/stat (its 22nd field, in clock ticks), or < 0.
double processStartSinceBoot() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The command name (field 2) is in parentheses and may hold blanks: count fields after its last ')'.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return -1;
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  constexpr int START_TIME_AFTER_NAME = 22 - 3;  // fields 3.. follow the name
  if (fields.size() <= START_TIME_AFTER_NAME) return -1;
  bool ok = false;
  const double ticks = fields[START_TIME_AFTER_NAME].toDouble(&ok);
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (!ok || perSecond <= 0) return -1;
  return ticks / static_cast<double>(perSecond);
}
#endif

}  // namespace

double msSinceProcessStart() {
  static QElapsedTimer sinceFirstCall = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
#ifdef Q_OS_LINUX
  static const double startSinceBoot = processStartSinceBoot();
  timespec now{};
  if (startSinceBoot >= 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0)
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - startSinceBoot) * 1000.0;
#endif
  return static_cast<double>(sinceFirstCall.nsecsElapsed()) / 1e6;
}

}  // namespace StartupClock
