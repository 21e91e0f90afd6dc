#pragma once
// An X server of one test's own with a window manager (openbox) running on it, and optionally a
// compositing manager (xcompmgr): the desktop a user's recording runs on. Processes started
// with Environment() draw on it.

#include "tests/support/OwnXServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

class ManagedXServer {
public:
    explicit ManagedXServer(bool compositing = false, const QString& screen = "640x480x24")
        : Server({}, screen) {
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty())
            Missing = "openbox";
        if (!Missing.isEmpty() || !Server.Ok())
            return;
        Manager.setProcessEnvironment(Environment());
        Manager.start(openbox, {"--sm-disable"});
        Up = Manager.waitForStarted() &&
             announced(Manager, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
        if (compositing)
            StartCompositing();
    }
    ~ManagedXServer() {
        for (QProcess* p : {&Compositor, &Manager}) {
            p->terminate();
            p->waitForFinished(3000);
        }
    }
    ManagedXServer(const ManagedXServer&) = delete;
    ManagedXServer& operator=(const ManagedXServer&) = delete;

    // Starts the compositing manager on a desktop made without one, once what it must paint
    // from its start is set up (xcompmgr reads the desktop's wallpaper at its first paint and
    // misses a later change of it).
    void StartCompositing() {
        const QString xcompmgr = QStandardPaths::findExecutable("xcompmgr");
        if (xcompmgr.isEmpty())
            Missing = "xcompmgr";
        if (!Up || !Missing.isEmpty())
            return;
        Compositor.setProcessEnvironment(Environment());
        Compositor.start(xcompmgr, {});
        const QByteArray selection = "_NET_WM_CM_S0";
        Up = Compositor.waitForStarted() && owned(Compositor, selection.constData());
    }

    // The program a test needs that is not installed (scripts/packages.txt installs them).
    QString Missing;
    bool Ok() const { return Up; }
    const char* Display() const { return Server.Display.constData(); }
    // The window manager's and the compositing manager's process ids, for a test that holds
    // one back.
    qint64 ManagerPid() const { return Manager.processId(); }
    qint64 CompositorPid() const { return Compositor.processId(); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromLatin1(Server.Display));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }

private:
    // Polls `ready` on a connection of its own until it holds, for as long as `program` runs (a
    // loaded machine can take many seconds to start one), at most the server's start limit.
    template <class Ready> bool waitFor(const QProcess& program, Ready ready) {
        xcb_connection_t* c = xcb_connect(Display(), nullptr);
        bool up = false;
        QElapsedTimer timer;
        timer.start();
        while (!xcb_connection_has_error(c) && !(up = ready(c)) &&
               program.state() == QProcess::Running && timer.elapsed() < OwnXServer::StartLimitMs)
            QThread::msleep(20);
        xcb_disconnect(c);
        return up;
    }
    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    // A window manager announces itself by a property of the root window.
    bool announced(const QProcess& manager, const char* name, xcb_atom_t type) {
        return waitFor(manager, [&](xcb_connection_t* c) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom(c, name), type, 0, 1), nullptr);
            const bool set = p && xcb_get_property_value_length(p) > 0;
            free(p);
            return set;
        });
    }
    // A compositing manager owns the screen's compositing selection.
    bool owned(const QProcess& compositor, const char* selection) {
        return waitFor(compositor, [&](xcb_connection_t* c) {
            xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(
                c, xcb_get_selection_owner(c, atom(c, selection)), nullptr);
            const bool owner = r && r->owner != XCB_WINDOW_NONE;
            free(r);
            return owner;
        });
    }

    OwnXServer Server;
    QProcess Manager, Compositor;
    bool Up = false;
};
