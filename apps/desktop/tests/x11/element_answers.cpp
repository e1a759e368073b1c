/*
 * Serves requests from the raw standard input descriptor with one-line replies about live widgets.
 * The constructor fills a table of verbs and connects a socket notifier; read_input then gathers
 * bytes, cuts them into lines and passes each to answer, whose result goes to say. Elements are
 * looked up afresh for each request, and the only input kept between reads is an unfinished line
 * in pending_. Lines arrive only while the Qt event loop runs, but answer can also be called
 * directly.
 */
#include "tests/x11/element_answers.h"

#include <QApplication>
#include <QPoint>

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "tests/layout/layout_check.h"

namespace vorlamen::x11_testing {
namespace {

std::string box_text(const QPoint& at, const QWidget& widget) {
    return std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
           std::to_string(widget.width()) + " " + std::to_string(widget.height());
}

// Climbs from the focus widget because the focus may sit on an unnamed inner part. The climb does
// not stop at a window's edge: a dialog with a parent goes on to that parent.
QString named_focus() {
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty()) {
            return widget->objectName();
        }
    }
    return QStringLiteral("none");
}

}  // namespace

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

QWidget* visible_element(QWidget& window, const QString& id) {
    // Without this check an empty id would match unnamed widgets, since an object name is empty by
    // default.
    if (id.isEmpty()) {
        return nullptr;
    }
    QWidget* found = nullptr;
    // findChildren lists a parent before its children, so overwriting `found` ends on the
    // innermost match; among siblings the later one wins. The window itself is not part of the
    // search.
    for (QWidget* child : window.findChildren<QWidget*>(id)) {
        if (child->isVisible()) {
            found = child;
        }
    }
    return found;
}

ElementAnswers::ElementAnswers(QWidget& window, TextReader text, Verbs own_verbs)
    : ElementAnswers(&window, false, std::move(text), std::move(own_verbs)) {}

ElementAnswers::ElementAnswers(TextReader text, Verbs own_verbs)
    : ElementAnswers(nullptr, true, std::move(text), std::move(own_verbs)) {}

QWidget* ElementAnswers::found(const std::string& id) const {
    const QString name = QString::fromStdString(id);
    if (!every_window_) {
        // window_ is a QPointer, which turns null when the window is destroyed, so a late request
        // doesn't reach a dead widget.
        return window_ != nullptr ? visible_element(*window_, name) : nullptr;
    }
    QWidget* element = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        // The window's own name is tried before its contents, so a match inside replaces the
        // window. Across windows the last match wins, and Qt promises no order for them.
        if (window->objectName() == name) {
            element = window;
        }
        if (QWidget* inside = visible_element(*window, name)) {
            element = inside;
        }
    }
    return element;
}

// The notifier exists before the verbs do, but it fires only from the event loop, so no request
// can meet a half-filled table.
ElementAnswers::ElementAnswers(QWidget* window, bool every_window, TextReader text, Verbs own_verbs)
    : window_(window),
      every_window_(every_window),
      text_(std::move(text)),
      input_(STDIN_FILENO, QSocketNotifier::Read) {
    // The verbs hold `this`; that stays valid because the table belongs to the object and the
    // object can't be copied.
    const auto found = [this](const std::string& id) { return this->found(id); };
    verbs_ = {
        {"element",
         [found](const std::string& id) -> std::optional<std::string> {
             QWidget* element = found(id);
             if (element == nullptr) {
                 return "element " + id + " none";
             }
             const QWidget* focus = QApplication::focusWidget();
             // isAncestorOf stays within one window, so focus in a separate dialog owned by the
             // element doesn't count.
             const bool focused =
                 focus != nullptr && (focus == element || element->isAncestorOf(focus));
             return "element " + id + " " + box_text(element->mapToGlobal(QPoint(0, 0)), *element) +
                    " " + (element->isEnabled() ? "enabled" : "disabled") + " " +
                    (focused ? "focused" : "unfocused");
         }},
        {"root",
         [this, found](const std::string& id) -> std::optional<std::string> {
             QWidget* element = found(id);
             if (element == nullptr) {
                 return "root " + id + " none";
             }
             // mapTo needs an ancestor of the element as its target. window_ is null when every
             // window is searched, so the element's own window is used there.
             return "root " + id + " " +
                    box_text(element->mapTo(window_ != nullptr ? window_.data() : element->window(),
                                            QPoint(0, 0)),
                             *element);
         }},
        {"text",
         [this, found](const std::string& id) -> std::optional<std::string> {
             QWidget* element = found(id);
             // "none" covers both a missing element and one the reader gives no text for. An
             // element with empty text answers " =" instead, so the two can be told apart.
             const std::optional<QString> text =
                 element != nullptr ? text_(*element) : std::optional<QString>();
             return "text " + id + (text ? " =" + text->toStdString() : " none");
         }},
        {"focus",
         [](const std::string&) -> std::optional<std::string> {
             return "focus " + named_focus().toStdString();
         }},
        {"layout",
         [this](const std::string&) -> std::optional<std::string> {
             // Every finding on one line, each led by " | ".
             const std::vector<std::string> findings =
                 every_window_ || window_ == nullptr
                     ? layout_testing::layout_findings_of_all_windows()
                     : layout_testing::layout_findings(*window_);
             // Findings "a" and "b" give "layout findings | a | b".
             std::string line = findings.empty() ? "layout ok" : "layout findings";
             for (const std::string& finding : findings) {
                 line += " | " + finding;
             }
             return line;
         }},
        {"quit",
         [](const std::string&) -> std::optional<std::string> {
             // exit only marks the loop to end, so complete lines already in pending_ are still
             // answered.
             QApplication::exit(0);
             return std::nullopt;
         }},
    };
    // The shared verbs are in the table first; a plain insert would keep them and drop a program's
    // verb of the same name.
    for (auto& [name, verb] : own_verbs) {
        verbs_.insert_or_assign(name, std::move(verb));
    }
    QObject::connect(&input_, &QSocketNotifier::activated, [this] { read_input(); });
}

// Splits at the first space only, so the rest may hold spaces itself: "shot a b" gives "shot" and
// "a b". Without a space, substr up to npos takes the whole line as the verb.
std::optional<std::string> ElementAnswers::answer(const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const auto handler = verbs_.find(verb);
    if (handler == verbs_.end()) {
        return "unknown " + verb;
    }
    return handler->second(rest);
}

void ElementAnswers::read_input() {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero is the end of input and a negative count is an error; both end the program. The
    // notifier goes off because a descriptor at its end stays readable and would fire again and
    // again.
    if (got <= 0) {
        input_.setEnabled(false);
        QApplication::exit(0);
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    // Off while the events are handled below, which would read the input again inside.
    input_.setEnabled(false);
    // One read may bring several lines or part of one: "focus\nele" answers "focus" and keeps
    // "ele" for the next read.
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        // What the X server sent before the request (the keys a check typed) is handled first.
        QGuiApplication::sync();
        if (const std::optional<std::string> reply = answer(line)) {
            say(*reply);
        }
    }
    input_.setEnabled(true);
}

}  // namespace vorlamen::x11_testing
