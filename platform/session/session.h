#pragma once
// The platform's share of the measuring session: the office settings and
// the serial port map back to their defaults, the settings folder back to
// the user's default one, and the dialog service made now when none is
// installed, so that it exists before any worker thread could be first to
// ask for it.
// An installed service is kept: the program installs the Qt one and the
// test main the scripted one, once per process, and a test's own scripted
// service belongs to its TScriptedDialogsScope.
//
// Main thread only, while no worker thread runs. Called by the core's reset
// (core/session.h), which the geometry's session reset calls.
void ResetPlatformSession();
