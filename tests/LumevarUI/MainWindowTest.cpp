// The main window built offscreen over the whole application (LumevarApp): its menu keys and
// enable rules, the overlays in their order, the lists bound to the selection fields, the launch
// with access refused and granted, and Reset Data.

#include "ModelTestFixture.h"
#include "ScriptedPeer.h"

#include "DunmoorUIKit/UI/FeedbackView.h"

#include "Lumevar/App/LumevarApp.h"
#include "Lumevar/UI/Icons.h"
#include "Lumevar/UI/KeyboardShortcutsWindow.h"
#include "Lumevar/UI/MainWindow.h"
#include "Lumevar/UI/MenuRules.h"
#include "Lumevar/Navigator/CollectionListModel.h"
#include "Lumevar/UI/Navigator/CollectionListView.h"
#include "Lumevar/UI/Navigator/PaneController.h"
#include "Lumevar/UI/Navigator/PaneScreen.h"
#include "Lumevar/UI/Panels/FloatingPanel.h"
#include "Lumevar/UI/Panels/SearchWindowController.h"
#include "Lumevar/UI/Search/SearchPicker.h"
#include "Lumevar/UI/Settings/SettingsWindow.h"
#include "Lumevar/UI/UnavailableView.h"
#include "Platform/Subsonic/SubsonicService.h"
#include "Support/Log.h"
#include "Support/UserDefaults.h"
#include "TestKit/TestPalettes.h"

#include <QToolButton>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenuBar>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <functional>

class MainWindowTest : public ModelTest {
protected:
    MainWindowTest()
    {
        LumevarApp::Environment environment;
        environment.isLowPowerMode = [this]() -> QCoro::Task<bool> { co_return lowPower; };
        environment.terminate = [this] { ++terminations; };
        environment.databasePath = database->path();
        app = std::make_unique<LumevarApp>(environment);
        window = std::make_unique<MainWindow>(*app);
    }
    ~MainWindowTest() override
    {
        window.reset();
        app.reset();
    }

    MainViewModel &main() { return app->mainViewModel(); }
    QAction *action(const char *name) { return window->action(QString::fromLatin1(name)); }
    // Every list synced just now: the lists a test opens read the store only, and no sync is left
    // running in the background when the store closes at the test's end.
    void stampListSyncs()
    {
        for (const char *key : {"lastSongSync", "lastAlbumSync", "lastArtistSync", "lastPlaylistSync"})
            UserDefaults::standard().set(QString::fromLatin1(key), clock.now());
    }

    bool lowPower = true;
    int terminations = 0;
    std::unique_ptr<LumevarApp> app;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, TheNavigatorShowsTheSixContainersOnceTheLaunchSetsThePath)
{
    EXPECT_EQ(window->paneController()->paneCount(), 0);
    main()._navigationPath.set({NavigationItem::root(), NavigationItem::container(ContainerKind::playlists)});
    ASSERT_TRUE(waitUntil([&] { return window->paneController()->paneCount() == 2; }));
    EXPECT_EQ(window->paneController()->screen(0)->model().count(), 6);
    EXPECT_EQ(window->visibleOverlay(), QString());
}

TEST_F(MainWindowTest, MenuRulesFollowTheModel)
{
    MenuState state = menuState(main());
    EXPECT_FALSE(state.canAddToLibrary || state.showsShareEntry || state.canGoBack || state.canSnapBack || state.controlsEnabled
                 || state.canSort);
    EXPECT_EQ(state.playPauseTitle, QStringLiteral("Play"));
    EXPECT_FALSE(action("playPause")->isEnabled());
    EXPECT_FALSE(action("share")->isVisible());

    main()._isStopped.set(false);
    main()._isPlaying.set(true);
    main()._canAddToLibrary.set(true);
    main()._shareLink.set(QUrl(QStringLiteral("https://music.apple.com/us/song/1")));
    main()._activePane.set(1);
    main()._lastSavedSnapbackState.set(SavedSnapbackState{});
    main()._selectedContainerKindID.set(QStringLiteral("albums"));
    ASSERT_TRUE(waitUntil([&] { return action("playPause")->text() == QStringLiteral("Pause"); }));
    state = menuState(main());
    EXPECT_TRUE(state.canAddToLibrary && state.showsShareEntry && state.canGoBack && state.canSnapBack && state.controlsEnabled
                && state.canSort);
    EXPECT_EQ(action("playPause")->text(), QStringLiteral("Pause"));
    for (const char *name : {"playPause", "stop", "nextTrack", "previousTrack", "addToLibrary", "back", "snapBack"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("share")->isVisible());

    // Recommendations have nothing to sort; a back at the first pane is off.
    main()._selectedContainerKindID.set(QStringLiteral("stations"));
    main()._activePane.set(0);
    main()._isPlaying.set(false);
    EXPECT_FALSE(menuState(main()).canSort);
    EXPECT_EVENTUALLY_EQ(action("playPause")->text(), QStringLiteral("Play"));
    EXPECT_FALSE(action("back")->isEnabled());
}

TEST_F(MainWindowTest, OverlaysShowOneAtATimeInTheirOrder)
{
    app->_notAuthorized.set(true);
    EXPECT_EVENTUALLY_EQ(window->visibleOverlay(), QStringLiteral("Welcome to Lumevar"));
    main()._showSyncingToast.set(true);
    EXPECT_EVENTUALLY_EQ(window->visibleOverlay(), QStringLiteral("Syncing Library"));
    main()._showAddToast.set(true);
    EXPECT_EVENTUALLY_EQ(window->visibleOverlay(), QStringLiteral("Added to Library"));
    main()._showAddToast.set(false);
    main()._showSyncingToast.set(false);
    app->_notAuthorized.set(false);
    EXPECT_EVENTUALLY_EQ(window->visibleOverlay(), QString());
}

TEST_F(MainWindowTest, SpacePausesWhatPlaysAndOtherwiseResumesAlsoWhileStopped)
{
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    main()._navigationPath.set({NavigationItem::root(), NavigationItem::container(ContainerKind::playlists)});
    ASSERT_TRUE(waitUntil([&] { return window->paneController()->screen(0); }));
    window->paneController()->screen(0)->view()->setFocus();
    ASSERT_TRUE(main()._isStopped());
    EXPECT_FALSE(action("playPause")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !main()._isStopped(); })) << "Space while stopped resumes";

    main().subscribeToPlayer();
    const QList<LocalSong> songs = localSongs(2);
    finish(main().playSelection(songs, songs[0].identifier));
    clock.advance(6); // past the eager window: the player's own status counts
    ASSERT_TRUE(waitUntil([&] { return main()._isPlaying(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    clock.advance(0.1);
    EXPECT_TRUE(waitUntil([&] { return !main()._isPlaying(); }));
    EXPECT_EQ(player.state().playbackStatus(), MusicPlaybackStatus::paused);
}

TEST_F(MainWindowTest, PlayErrorAlertClearsTheFlagWhenDismissed)
{
    window->show();
    main()._showPlayError.set(true);
    QWidget *alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = window->findChild<QWidget *>(QStringLiteral("playErrorAlert"))); }));
    EXPECT_TRUE(alert->isVisible());
    QMetaObject::invokeMethod(alert, "accept");
    EXPECT_TRUE(waitUntil([&] { return !main()._showPlayError(); }));
}

TEST_F(MainWindowTest, RootListIsBoundBothWaysToTheContainerSelection)
{
    stampListSyncs();
    main()._navigationPath.set({NavigationItem::root(), NavigationItem::container(ContainerKind::playlists)});
    ASSERT_TRUE(waitUntil([&] { return window->paneController()->screen(0); }));
    CollectionListView *root = window->paneController()->screen(0)->view();
    main()._selectedContainerKindID.set(QStringLiteral("albums"));
    EXPECT_EVENTUALLY_EQ(root->selectedRow(), 1);

    // A user's move selects the container and sets the path to it.
    root->setFocus();
    QTest::keyClick(root, Qt::Key_Down);
    QTest::keyClick(root, Qt::Key_Down);
    EXPECT_EVENTUALLY_EQ(main()._navigationPath(),
                         (QList<NavigationItem>{NavigationItem::root(), NavigationItem::container(ContainerKind::songs)}));
    EXPECT_EQ(main()._selectedContainerKindID(), QStringLiteral("songs"));
    QTest::keyClick(root, Qt::Key_Up);
    EXPECT_EVENTUALLY_EQ(main()._selectedContainerKindID(), QStringLiteral("artists"));
}

TEST_F(MainWindowTest, RefusedAccessShowsTheUnavailableScreenAndTryAgainStarts)
{
    stampListSyncs();
    service.statusAfterRequest = MusicAuthorizationStatus::denied;
    service.status = MusicAuthorizationStatus::denied;
    window->show();
    ASSERT_TRUE(waitUntil([&] { return app->_notAuthorized(); }));
    EXPECT_EVENTUALLY_EQ(window->visibleOverlay(), QStringLiteral("Welcome to Lumevar"));
    EXPECT_EQ(window->unavailableDescription(), UnavailableView::descriptionText()); // a streaming account's words
    EXPECT_FALSE(main()._selectedContainerKindID().has_value());

    // A service that knows why (a music folder that is missing) has its own words shown.
    service.reason = QStringLiteral("The music folder “/gone” does not exist.");
    runTask(app->tryAgain());
    EXPECT_EVENTUALLY_EQ(window->unavailableDescription(), service.reason);

    // Still refused: nothing changes.
    runTask(app->tryAgain());
    EXPECT_TRUE(app->_notAuthorized());

    service.statusAfterRequest = MusicAuthorizationStatus::authorized;
    service.status = MusicAuthorizationStatus::authorized;
    UserDefaults::standard().set(MainViewModel::performedFullSyncKey, true); // a later launch: no first sync
    finish(app->tryAgain());
    EXPECT_FALSE(app->_notAuthorized());
    EXPECT_EQ(main()._selectedContainerKindID(), QStringLiteral("playlists"));
    ASSERT_TRUE(waitUntil([&] { return window->paneController()->screen(0); }));
    EXPECT_EVENTUALLY_EQ(window->paneController()->screen(0)->view()->selectedRow(), 0);
    EXPECT_EQ(window->visibleOverlay(), QString());
}

TEST_F(MainWindowTest, ResetDataForgetsSettingsDeletesTheStoreAndQuits)
{
    runTask(database->open());
    UserDefaults::standard().set(MainViewModel::performedFullSyncKey, true);
    ASSERT_TRUE(QFile::exists(database->path()));
    runTask(app->resetData());
    EXPECT_FALSE(QFile::exists(database->path()));
    EXPECT_FALSE(UserDefaults::standard().boolValue(MainViewModel::performedFullSyncKey));
    // The registered fallbacks stay: they are not stored.
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("showSubtitles")));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(telemetry.errors.isEmpty());

    // Reset Data from the menu with no store file: reported and logged, and still quits.
    ASSERT_FALSE(QFile::exists(database->path()));
    action("resetData")->trigger();
    EXPECT_TRUE(waitUntil([&] { return terminations == 2; }));
    ASSERT_EQ(telemetry.errors.size(), 1);
    EXPECT_EQ(telemetry.errors[0].name, QStringLiteral("error_remove_local_database"));
    EXPECT_TRUE(LogStore::shared().entries().last().message.startsWith(QStringLiteral("Failed to remove local database: ")));
}

TEST_F(MainWindowTest, FirstAppearPreloadsMadeForYouOnlyOutsidePowerSaving)
{
    using Op = FakeMusicService::Operation;
    UserDefaults::standard().set(MainViewModel::performedFullSyncKey, true);
    lowPower = true;
    finish(app->firstAppear());
    EXPECT_EQ(main()._selectedContainerKindID(), QStringLiteral("playlists"));
    EXPECT_EQ(service.callCount(Op::personalRecommendations), 0);

    lowPower = false;
    finish(app->firstAppear());
    EXPECT_EQ(service.callCount(Op::personalRecommendations), 1);
}

TEST_F(MainWindowTest, SearchEntriesOpenTheSurfaceOnTheirSourceAndSettingsOpensOnce)
{
    SearchViewModel &search = app->searchViewModel();
    for (const char *name : {"search", "searchCatalog", "searchButton", "settings"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;

    action("searchCatalog")->trigger();
    EXPECT_EQ(search.selection(), SearchPickerSelection::catalog);
    EXPECT_TRUE(search.showsSearch());
    EXPECT_EQ(search.generation(), 1);
    // The toolbar button keeps the source the picker shows.
    action("searchButton")->trigger();
    EXPECT_EQ(search.selection(), SearchPickerSelection::catalog);
    EXPECT_EQ(search.generation(), 2);
    action("search")->trigger();
    EXPECT_EQ(search.selection(), SearchPickerSelection::library);
    EXPECT_EQ(search.generation(), 3);

    action("settings")->trigger();
    QPointer<SettingsWindow> settings = window->settingsWindow();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    action("settings")->trigger();
    EXPECT_EQ(window->settingsWindow(), settings.data());
}

TEST_F(MainWindowTest, TextsThatNameTheServiceComeFromTheBackendInUse)
{
    // Every text of the window that names the service or its catalog, as the user reads it.
    const auto texts = [this] {
        window = std::make_unique<MainWindow>(*app);
        window->show();
        main()._showPlayError.set(true);
        QMessageBox *alert = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (alert = window->findChild<QMessageBox *>(QStringLiteral("playErrorAlert"))); }));
        QStringList shown{action("searchCatalog")->text(), action("searchButton")->toolTip(),
                          KeyboardShortcutsWindow::rows().constLast().text, SearchPicker::catalogLabel(),
                          UnavailableView::descriptionText()};
        if (alert)
            shown.append(alert->informativeText());
        main()._showPlayError.set(false);
        EXPECT_TRUE(waitUntil([&] { return !alert->isVisible(); }));
        return shown;
    };

    // A backend of another service is named for what it is, and its catalog gets a word.
    service.name = QStringLiteral("Living Room Server");
    const QStringList server = texts();
    ASSERT_EQ(server.size(), 6);
    EXPECT_EQ(server[0], QStringLiteral("Search Living Room Server"));
    EXPECT_EQ(server[1], QStringLiteral("Search your library or the Living Room Server catalog"));
    EXPECT_EQ(server[2], QStringLiteral("Search the Living Room Server catalog"));
    EXPECT_EQ(server[3], QStringLiteral("Catalog"));
    EXPECT_EQ(server[5], QStringLiteral("Please ensure you have a working Internet connection and the item is still "
                                        "available in the Living Room Server catalog."));
    for (const QString &text : server) {
        EXPECT_FALSE(text.contains(QStringLiteral("Apple"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0xF8FF))) << text.toStdString();
    }

    // A backend of the streaming service keeps that service's own words.
    service.name = QStringLiteral("Apple Music");
    service.catalogWord = QString(QChar(0xF8FF)) + QStringLiteral("Music");
    EXPECT_EQ(texts(), (QStringList{
                           "Search Apple Music",
                           "Search your library or the Apple Music catalog",
                           "Search the Apple Music catalog",
                           QString(QChar(0xF8FF)) + QStringLiteral("Music"),
                           "Lumevar is not able to access your music library. Make sure you are signed into Apple Music in "
                           "the Apple Music app first.",
                           "Please ensure you have a working Internet connection and the item is still available in the "
                           "Apple Music catalog.",
                       }));
}

// Places that take no focus: the toolbar's title, a blank part of the window below the panel, the
// player bar's empty edge. Each place has a window of its own: a reopening right after a click
// races the focus that click moved.
TEST_F(MainWindowTest, AClickWhereNothingTakesTheFocusClosesTheSearchPanel)
{
    using Place = std::function<std::pair<QWidget *, QPoint>()>;
    const std::pair<const char *, Place> places[] = {
        {"toolbar title", [&] {
             auto *title = window->findChild<QLabel *>(QStringLiteral("title"));
             return std::pair<QWidget *, QPoint>(title, title->rect().center());
         }},
        {"blank window", [&] { return std::pair<QWidget *, QPoint>(window.get(), QPoint(window->width() / 2, window->height() - 100)); }},
        {"player bar edge", [&] { return std::pair<QWidget *, QPoint>(window->playerPanel(), QPoint(4, window->playerPanel()->height() / 2)); }},
    };
    SearchViewModel &search = app->searchViewModel();
    for (const auto &[what, place] : places) {
        SCOPED_TRACE(what);
        window = std::make_unique<MainWindow>(*app);
        window->resize(700, 500);
        window->show();
        QApplication::setActiveWindow(window.get());
        action("search")->trigger();
        ASSERT_TRUE(waitUntil([&] { return window->searchController()->isAttached() && search.showsSearch(); }));
        const auto [widget, point] = place();
        QWidget *target = widget->childAt(point) ? widget->childAt(point) : widget;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, point));
        EXPECT_TRUE(waitUntil([&] { return !search.showsSearch(); })) << target->metaObject()->className();
        EXPECT_TRUE(waitUntil([&] { return !window->searchController()->isAttached(); }));
    }
}

TEST_F(MainWindowTest, ToolbarSymbolsAreLumevarsOwnInTheTextColourOfEitherScheme)
{
    auto *sort = window->findChild<QToolButton *>(QStringLiteral("sort"));
    ASSERT_NE(sort, nullptr);
    const std::pair<QIcon, QString> shown[] = {
        {action("back")->icon(), QStringLiteral("chevron.backward")},
        {sort->icon(), QStringLiteral("line.3.horizontal.decrease.circle")},
        {action("searchButton")->icon(), QStringLiteral("magnifyingglass")},
    };
    const QPalette before = QApplication::palette();
    for (const QPalette &palette : {before, darkPalette()}) {
        QApplication::setPalette(palette);
        const QColor ink = palette.color(QPalette::WindowText);
        for (const auto &[icon, name] : shown) {
            const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(image, Icons::drawnSymbol(name).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32))
                << name.toStdString();
            // Its most opaque pixel is the scheme's text colour.
            QRgb strongest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > qAlpha(strongest))
                        strongest = image.pixel(x, y);
            EXPECT_EQ(QColor(strongest).rgb() & 0xFFFFFF, ink.rgb() & 0xFFFFFF) << name.toStdString();
        }
    }
    QApplication::setPalette(before);
}

TEST_F(MainWindowTest, ShortcutsWindowListsTheKeysTheMenusReallyUse)
{
    const QList<KeyboardShortcutsWindow::Row> rows = KeyboardShortcutsWindow::rows();
    // Each row with a key combination names the key of its menu entry, in the desktop's notation.
    const std::pair<const char *, const char *> bound[] = {
        {"Play or pause the current song", "playPause"},
        {"Add the current song to your library", "addToLibrary"},
        {"Skip to the previous track", "previousTrack"},
        {"Skip to the next track", "nextTrack"},
        {"Search your library", "search"},
        {"Search the Fake Music catalog", "searchCatalog"},
    };
    for (const auto &[text, name] : bound) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.text == QString::fromUtf8(text); });
        ASSERT_NE(row, rows.end()) << text;
        const QString menuKey = action(name)->shortcut().toString(QKeySequence::NativeText);
        if (row->keys != QStringLiteral("space"))
            EXPECT_EQ(row->keys, menuKey) << text;
        else
            EXPECT_EQ(menuKey, QStringLiteral("Space")) << text;
    }
    action("keyboardShortcuts")->trigger();
    auto *shortcuts = window->findChild<KeyboardShortcutsWindow *>();
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_TRUE(shortcuts->isVisible());
}

TEST_F(MainWindowTest, ANoticeAboutTheStoreShowsAcrossTheTopUntilClosed)
{
    settle(); // what the window's start queued, in case it raised a notice of its own
    EXPECT_EQ(window->visibleNotice(), QString());
    main()._storeNotice.set(QStringLiteral("Lumevar's library data was damaged and has been rebuilt."));
    EXPECT_EVENTUALLY_EQ(window->visibleNotice(), main()._storeNotice());
    auto *banner = window->findChild<QWidget *>(QStringLiteral("noticeBanner"));
    ASSERT_NE(banner, nullptr);
    auto *close = banner->findChild<QToolButton *>();
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(window->visibleNotice(), QString());
}

TEST_F(MainWindowTest, EachFeedbackEntryOpensAFormOfItsOwn)
{
    for (const char *name : {"reportIssue", "requestFeature", "sendFeedback"}) {
        EXPECT_TRUE(action(name)->isEnabled()) << name;
        action(name)->trigger();
    }
    action("sendFeedback")->trigger();
    const QList<FeedbackView *> forms = window->findChildren<FeedbackView *>();
    ASSERT_EQ(forms.size(), 4);
    for (FeedbackView *form : forms) {
        EXPECT_TRUE(form->isWindow());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Send Feedback"));
        EXPECT_EQ(form->form().inputs().productName, QStringLiteral("Lumevar"));
    }
    // Independent: typing into one leaves the others as they were.
    forms[0]->form().setMessage(QStringLiteral("Only in the first window."));
    EXPECT_TRUE(forms[1]->form().message().isEmpty());
    for (FeedbackView *form : forms)
        form->close();
}

TEST_F(MainWindowTest, CopyLinkOfAServerSongThroughTheSongMenuCopiesTheServersShareLinkWithoutAnyCredentials)
{
    // The server's link carries everything a careless server might put in it.
    QList<QUrlQuery> shared;
    ScriptedPeer server([&shared](const QString &path, const QUrlQuery &query) -> std::optional<QByteArray> {
        if (!path.endsWith(u"/createShare.view"))
            return ScriptedPeer::ok();
        shared.append(query);
        return ScriptedPeer::ok(R"("shares":{"share":[{"id":"sh1","url":"https://alice:secret@music.example.org/share/Xy7?)"
                                R"(u=alice&p=enc:736563726574&t=26719a1196d2a940705a59634eb18eab&s=c19b2d&apiKey=k3y&lang=en"}]})");
    });
    SubsonicService subsonic(SubsonicAccount{server.root(), QStringLiteral("alice"), QStringLiteral("secret"), {}});
    struct Installed {
        explicit Installed(MusicService *service) { MusicService::setShared(service); }
        ~Installed() { MusicService::setShared(previous); }
        MusicService *previous = &MusicService::shared();
    } installed(&subsonic);
    ASSERT_EQ(runTask(subsonic.requestAuthorization()), MusicAuthorizationStatus::authorized);

    // A server song plays: the Song menu offers Copy Link.
    main()._shareableSongID.set(QStringLiteral("tr-7"));
    settle();
    QAction *copyLink = nullptr;
    for (QAction *menu : window->menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&Song"))
            for (QAction *entry : menu->menu()->actions())
                if (entry->text() == QStringLiteral("Copy Link"))
                    copyLink = entry;
    ASSERT_NE(copyLink, nullptr);
    ASSERT_TRUE(copyLink->isVisible() && copyLink->isEnabled());

    QApplication::clipboard()->setText(QStringLiteral("before"));
    copyLink->trigger();
    ASSERT_TRUE(waitUntil([] { return QApplication::clipboard()->text() != QStringLiteral("before"); }, "the copied link"));
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text, QStringLiteral("https://music.example.org/share/Xy7?lang=en"));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.first().queryItemValue(QStringLiteral("id")), QStringLiteral("tr-7"));
    EXPECT_EQ(window->findChildren<QMessageBox *>().size(), 0);
}
