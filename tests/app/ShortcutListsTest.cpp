// The keyboard commands are written in three places: the main window's menus, the commands window
// and the keyboard help page. The three list the same keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QShortcut>

#include "AppTestSupport.h"
#include "info/CommandForm.h"

namespace kolbrix::test {
namespace {

using TKeys = std::set<std::string>;

// A key as the French windows write it: "Ctrl+N", "Maj+F1".
std::string FrenchKeyText(const QKeySequence& key) {
  return key.toString(QKeySequence::PortableText)
      .replace(QStringLiteral("Shift+"), QStringLiteral("Maj+"))
      .toStdString();
}

TKeys MenuKeys(const QWidget& form) {
  TKeys keys;
  for (const QAction* action : form.findChildren<QAction*>())
    if (!action->shortcut().isEmpty()) keys.insert(FrenchKeyText(action->shortcut()));
  return keys;
}

// The keys the window reacts to besides its menus' (the help key).
TKeys OwnKeys(const QWidget& form) {
  TKeys keys;
  for (const QShortcut* shortcut : form.findChildren<QShortcut*>()) keys.insert(FrenchKeyText(shortcut->key()));
  return keys;
}

TKeys CommandWindowKeys() {
  TKeys keys;
  for (const info::TCommandSection& section : info::CommandSections())
    for (const QString& key : section.Keys)
      if (!key.trimmed().isEmpty()) keys.insert(key.trimmed().toStdString());
  return keys;
}

TKeys HelpPageKeys() {
  QFile page(QCoreApplication::applicationDirPath() + QStringLiteral("/help/clavier.html"));
  EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
  const QString text = QString::fromUtf8(page.readAll());
  TKeys keys;
  static const QRegularExpression row(QStringLiteral("<tr><td>([^<]+)</td>"));
  for (const QRegularExpressionMatch& match : row.globalMatch(text)) keys.insert(match.captured(1).toStdString());
  return keys;
}

class ShortcutListsTest : public MainWindowTest {};

TEST_F(ShortcutListsTest, TheCommandsWindowAndTheHelpPageListTheWindowsKeys) {
  const TKeys menus = MenuKeys(*form_);
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(CommandWindowKeys(), menus);
  TKeys all = menus;
  all.merge(OwnKeys(*form_));
  EXPECT_EQ(HelpPageKeys(), all);
}

}  // namespace
}  // namespace kolbrix::test
