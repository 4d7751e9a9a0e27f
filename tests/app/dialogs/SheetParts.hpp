// What the sheet tests do with a sheet as the user meets it: find its parts by object name, click
// its buttons with the mouse, open it from a menu and wait until it shows, keep a picture of it.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QStringList>
#include <QtTest>

#include "SheetFixture.hpp"
#include "support/ReviewFolder.hpp"

namespace lumetrax::testing {

// The sheet's part of this type and object name; a missing one is named in the log.
template <class W>
W* part(QWidget* sheet, const char* name) {
    W* found = sheet->findChild<W*>(QString::fromLatin1(name));
    if (!found) qWarning("no part %s", name);
    return found;
}

// A mouse click near the leading edge (a check box takes clicks on its box and label only) of a
// button that shows. A disabled button takes the click as it would from the user: not at all.
inline void click(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The same click on a button that must also be enabled.
inline void clickEnabled(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    click(button);
}

// Chooses the menu item and waits until the sheet of this type shows; none when it does not.
template <class View>
View* openSheet(SheetFixture& fx, const QStringList& menuPath) {
    fx.choose(menuPath);
    [&] { QTRY_VERIFY(fx.sheet<View>()); }();
    View* sheet = fx.sheet<View>();
    if (sheet) [&] { QVERIFY(QTest::qWaitForWindowExposed(sheet)); }();
    return sheet;
}

// The sheet as drawn, kept in the test's review folder.
inline void keepPicture(QWidget* sheet, const char* name) {
    sheet->grab().save(lumetrax::testing::reviewPath(QString::fromLatin1(name)));
}

}  // namespace lumetrax::testing
