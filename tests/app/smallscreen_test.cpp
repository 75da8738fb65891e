// The window on a laptop's 1366 x 768 screen (the suite runs on such a screen): it fits the screen.
#include <QScreen>

#include "appfixture.h"

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void fittedGeometry_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("fitted");
    const QMargins none;
    const QMargins decorated(1, 30, 1, 1);
    QTest::newRow("fits as it is") << QRect(10, 20, 1280, 700) << none << QRect(10, 20, 1280, 700);
    QTest::newRow("too tall") << QRect(40, 0, 1280, 800) << none << QRect(40, 0, 1280, 741);
    QTest::newRow("too tall with a title bar") << QRect(40, 30, 1280, 800) << decorated << QRect(40, 30, 1280, 710);
    QTest::newRow("too wide and tall") << QRect(0, 0, 1600, 1000) << none << QRect(0, 0, 1366, 741);
    QTest::newRow("sticks out at the bottom right") << QRect(500, 400, 1000, 600) << none << QRect(366, 141, 1000, 600);
    QTest::newRow("above and left of the screen") << QRect(-200, -50, 800, 600) << decorated << QRect(1, 30, 800, 600);
  }
  // The available area of the small screen under a 27 px panel.
  void fittedGeometry() {
    QFETCH(QRect, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, fitted);
    QCOMPARE(MainWindow::fittedGeometry(wanted, frame, QRect(0, 27, 1366, 741)).size(), fitted.size());
    QCOMPARE(MainWindow::fittedGeometry(wanted.translated(0, 27), frame, QRect(0, 27, 1366, 741)),
             fitted.translated(0, 27));
  }

  void theWindowStartsWithinTheScreen() {
    AppFixture f;
    const QRect available = f.window->screen()->availableGeometry();
    QCOMPARE(available.size(), QSize(1366, 768));
    QTRY_VERIFY2(available.contains(f.window->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(
        f.window->frameGeometry().x()).arg(f.window->frameGeometry().y()).arg(f.window->frameGeometry().width())
        .arg(f.window->frameGeometry().height())));
    // As wide as it starts (1280 fits), as tall as the screen allows.
    QCOMPARE(f.window->width(), MainWindow::START_WIDTH);
    QVERIFY(f.window->height() < MainWindow::START_HEIGHT);
    // A window moved or grown beyond the screen comes back inside.
    f.window->setGeometry(QRect(600, 300, 1300, 900));
    f.window->fitToScreen();
    QTRY_VERIFY(available.contains(f.window->frameGeometry()));
  }
};

QTEST_MAIN(SmallScreenTest)
#include "smallscreen_test.moc"
