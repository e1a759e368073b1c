#pragma once

// The set-up that key tests share: the application's key bindings installed, top-level windows
// and children with key contexts, and the names of the actions their handlers took.

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/actions/bindings.h"
#include "framework/app_context.h"

namespace vorlamen::testing {

class KeyWindowsTest : public ::testing::Test {
  protected:
    KeyWindowsTest() { EXPECT_TRUE(context_.keymap().install(default_key_bindings())); }

    // A top-level window with a key context, deleted with the test.
    QWidget* window(std::string_view context) {
        windows_.push_back(std::make_unique<QWidget>());
        QWidget* created = windows_.back().get();
        framework::set_key_context(created, context);
        new QVBoxLayout(created);
        created->setFocusPolicy(Qt::StrongFocus);
        created->resize(200, 200);
        return created;
    }

    // A focusable child laid out in `parent`, with a key context when one is named.
    template <class Widget = QWidget>
    Widget* child(QWidget* parent, std::string_view context = {}) {
        auto* created = new Widget;
        parent->layout()->addWidget(created);
        if (!context.empty()) {
            framework::set_key_context(created, context);
        }
        created->setFocusPolicy(Qt::StrongFocus);
        if (created->layout() == nullptr) {
            new QVBoxLayout(created);
        }
        return created;
    }

    // Records each action of type `A` that reaches `view` under `label`, and takes it.
    template <class A>
    void take(QWidget* view, std::string label = std::string(A::action_name)) {
        context_.keys().on_action<A>(view, [this, label](const A&) {
            taken_.push_back(label);
            return framework::Handling::Handled;
        });
    }

    using Taken = std::vector<std::string>;

    framework::AppContext context_{*framework::Application::instance()};
    std::vector<std::unique_ptr<QWidget>> windows_;
    Taken taken_;
};

}  // namespace vorlamen::testing
