#pragma once
// The program's start, as main runs it: the measuring session reset, the
// main window built (its splash shows meanwhile), the interface language
// recorded at the last switch taken up, and the window shown maximised.
// The caller runs the event loop.
#include <memory>
#include <string>

class TDataToolDlg;

std::unique_ptr<TDataToolDlg> StartMainWindow(const std::string& title);
