#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

// A test program's answers about the widgets of its window, for a check that drives the window
// on a real X server and reads the program's standard output. Each line read on standard input is
// one request, "VERB" or "VERB REST"; each answer is one line on standard output, given once the
// events the X server sent before the request was read have been handled:
//   element ID   "element ID X Y W H ENABLED FOCUSED" in screen pixels for the visible element of
//                that object name (the innermost where several are visible; it counts as focused
//                when the focus widget is it or inside it), or "element ID none";
//   root ID      "root ID X Y W H" in the window's coordinates, or "root ID none";
//   text ID      "text ID =TEXT" with what the program reads from that element, or "text ID none";
//   focus        "focus ID": the object name of the focus widget or of its nearest named parent,
//                or "focus none";
//   layout       "layout ok" when what the window draws fits (tests/layout/layout_check.h),
//                else "layout findings" followed by " | FINDING" for each finding;
//   quit         no answer; the application's event loop ends with status 0;
//   another verb the program's own answer, or "unknown VERB" when it has none for it.
// An empty ID names no element. The end of standard input also ends the event loop with status 0.
namespace vorlamen::x11_testing {

// Writes `line` and a newline to standard output and flushes, so the check reads it at once.
void say(const std::string& line);

// The visible element named `id` inside `window`: the last one found, which is the innermost
// where one holds another; null when none is visible or `id` is empty.
[[nodiscard]] QWidget* visible_element(QWidget& window, const QString& id);

// What "text ID" reads from a found element: its text, or nothing to answer "none".
using TextReader = std::function<std::optional<QString>(QWidget& element)>;

// A program's own verb, given the rest of the line after the verb and one space (empty when the
// line is the verb alone): the line to answer, or nothing to answer no line.
using Verb = std::function<std::optional<std::string>(const std::string& rest)>;
using Verbs = std::map<std::string, Verb, std::less<>>;

// Answers the lines of standard input about `window` while the application's event loop runs,
// from the construction on. Lines are read whole from the raw descriptor, so that none waits in
// a stream's buffer. Once `window` is destroyed, every element answers "none". A verb in
// `own_verbs` with the name of a shared verb takes its place.
class ElementAnswers {
  public:
    ElementAnswers(QWidget& window, TextReader text, Verbs own_verbs = {});
    // Answers about every visible top-level window of the application, for a program with more
    // than one: an element is looked for in each ("root" gives it in its own window's
    // coordinates).
    explicit ElementAnswers(TextReader text, Verbs own_verbs = {});
    ElementAnswers(const ElementAnswers&) = delete;
    ElementAnswers& operator=(const ElementAnswers&) = delete;

    // The answer to one request line, or nothing where the request has none (quit).
    [[nodiscard]] std::optional<std::string> answer(const std::string& line);

  private:
    ElementAnswers(QWidget* window, bool every_window, TextReader text, Verbs own_verbs);
    [[nodiscard]] QWidget* found(const std::string& id) const;
    void read_input();

    QPointer<QWidget> window_;
    bool every_window_ = false;
    TextReader text_;
    Verbs verbs_;
    QSocketNotifier input_;
    std::string pending_;
};

}  // namespace vorlamen::x11_testing
