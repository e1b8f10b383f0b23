// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace quorandel::ui {

// Qt Test suite for the watcher editor window; main.cpp runs it under the name "editor", and Qt
// Test calls each private slot below as one test function.
class WatcherEditorTest : public QObject {
    Q_OBJECT
private slots:
    void opensFreshForANewWatcher();
    void opensAWatcherWithItsValues();
    void tabOrderReachesEveryControl();
    // Each slot ending in _data fills a table with QTest::addColumn and newRow, and Qt Test then
    // runs the slot of the same name once per row.
    void saveIsOfferedOnlyForAWatcherThatCanWork_data();
    void saveIsOfferedOnlyForAWatcherThatCanWork();
    void aWatcherKeepsItsOwnMissingFolder();
    void valuesOnlyAHandWrittenFileHoldsWaitForAChoice();
    void testIsOfferedForCommandLinesOnly_data();
    void testIsOfferedForCommandLinesOnly();
    void savesWithAltSAndNothingElseCloses();
    void cancelWritesNothing();
    void loadsElsewhereLeaveTheEditAlone();
    void aRefusedWriteKeepsTheEditorOpen();
    void examplesMenuOffersTheVerbsOfTheMaskType_data();
    void examplesMenuOffersTheVerbsOfTheMaskType();
    void examplesMenuItemsSetTheCommand();
    void metaVariables_data();
    void metaVariables();
    void fileTypeButtonSetsTheMask();
    void testButtonHandsTheCommandOver();
    void browseFillsTheFolder();
    void inGermanOnlyTheTextsChange();
};

} // namespace quorandel::ui
