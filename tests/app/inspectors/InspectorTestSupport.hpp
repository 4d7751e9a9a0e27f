// Helpers of the inspector tests: finding a pane's controls by name, typing into them as the user
// does, choosing picker entries and reading a pane's section titles.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QtTest>

#include "app/inspectors/InspectorControls.hpp"

namespace lumetrax::testing {

template <class W>
W* control(const QWidget& pane, const char* name) {
    // A pane built again keeps its old, hidden form until the event loop deletes it: the control
    // wanted is the one that shows.
    const auto all = pane.findChildren<W*>(QString::fromUtf8(name));
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->isVisibleTo(&pane)) return *it;
    return all.isEmpty() ? nullptr : all.back();
}

// Replaces a field's text with the typed text, key by key, and commits it with Return.
inline void typeInto(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A number as the user types it in the current locale.
// What a number field shows: the user's decimal sign, no group separators.
inline QString localNumber(double value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 10);
}

inline void chooseTag(QComboBox* box, int tag) {
    QVERIFY(box);
    const int index = box->findData(tag);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline QStringList entries(const QComboBox* box) {
    QStringList out;
    if (box)
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The titles of the pane's sections in order (the current form only).
inline QStringList sectionTitles(const QWidget& pane) {
    QStringList out;
    for (const QGroupBox* box : pane.findChildren<QGroupBox*>())
        if (box->isVisibleTo(&pane)) out << box->title();
    return out;
}

inline void clickStep(Stepper* stepper, bool up) {
    QVERIFY(stepper);
    QTest::mouseClick(up ? stepper->upButton() : stepper->downButton(), Qt::LeftButton);
}

}  // namespace lumetrax::testing
