// The runs "Verifica", "Corrige" and "Reindexa" in the index window, over tables our engine
// wrote: their questions and closing messages, counters and lists, "Cancela" and Esc during a
// run, what a click does in the middle of a run, held close requests, and an alias whose
// folder cannot be opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen_cursor.h"
#include "tests/indexes/index_runs_fixture.h"

namespace {

using engine::testing::MakeItems;
using Texts = std::vector<std::string>;
using zembrit01_testing::ClickAsAPerson;
using zembrit01_testing::Entries;

// The sound tables hold five indexes, three in ARTIGOS.DB and two in CLIENTES.DB. Those are the 5
// in every "n/5" below, so adding or dropping an index here changes kAllTicked and the expected
// panels too.
class IndexRunsWindowTest : public zembrit01_testing::IndexRunsTest {
 protected:
  void SetUp() override {
    IndexRunsTest::SetUp();
    // DADOS: two tables with indexes around one without any; VAZIO: a folder without tables.
    std::filesystem::create_directories(tmp_.path() / "vazio");
    // The order of the aliases matters: DADOS becomes entry 0 of the list and VAZIO entry 1, which
    // a later test selects by number.
    WriteConfig("[Alias DADOS]\nTYPE=STANDARD\nPATH=" + folder_.string() +
                "\n[Alias VAZIO]\nTYPE=STANDARD\nPATH=" + (tmp_ / "vazio") + "\n");
    MakeItems(Table("ARTIGOS.DB"), {7, true, 40});
    // Qty is added before ByNameCity and is expected in that order after the primary key, although
    // it sorts later by name. The k-th entry in the tests below depends on it.
    AddIndex("ARTIGOS.DB", "Qty", "Qty");
    AddIndex("ARTIGOS.DB", "ByNameCity", "Name;City");
    MakeItems(Table("BLOCO.DB"), {7, false, 10});
    // The true here and for ARTIGOS.DB goes with a PrimaryKey entry in the lists; BLOCO.DB has
    // false and no added index, so it yields no entry.
    MakeItems(Table("CLIENTES.DB"), {7, true, 30});
    AddIndex("CLIENTES.DB", "City", "City");
  }
};

struct Member {
  const char* label;
  // A pointer to member rather than a button, so one row serves whichever window form_ holds at
  // the moment. It is applied as form_.get()->*button.
  QPushButton* TfrmReindexar1::*button;
  const char* noAlias;
  const char* question;  // over DADOS
  // Joined with " concluída!" or " cancelada!" to form the closing message, e.g. "Verificação
  // concluída!".
  const char* operation;
};

// The tests below pick rows by position, 0 for Verifica, 1 for Corrige and 2 for Reindexa, so the
// order must stay.
const Member kMembers[] = {
    {"Verifica", &TfrmReindexar1::btVerifica,
     "Selecione um 'database' para verificação dos índices",
     "Confirma verificação dos índices de \"DADOS\" ?", "Verificação"},
    {"Corrige", &TfrmReindexar1::btCorrige, "Selecione um 'database' para correção dos índices",
     "Confirma correção dos índices de \"DADOS\" ?", "Correção"},
    {"Reindexa", &TfrmReindexar1::btReindexar,
     "Selecione um 'database' para reindexação completa",
     "Confirma Reindexação Completa de \"DADOS\" ?", "Reindexação"},
};

// The entries follow the run: table by table, the primary index first. The k-th entry here is the
// one reached when the counter shows k/5.
const Texts kAllTicked = {"+ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty", "+ARTIGOS.DB.ByNameCity",
                          "+CLIENTES.DB.PrimaryKey", "+CLIENTES.DB.City"};

TEST_F(IndexRunsWindowTest, EachRunAsksItsQuestionAndEndsWithItsMessage) {
  // Each round makes a new window, so no alias is selected and the panels are blank before the
  // first click.
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.label);
    boxes_.Clear();
    MakeForm();
    ShowForm();
    // No alias selected: the run's text, and nothing else.
    ClickAsAPerson(form_.get()->*m.button);
    EXPECT_EQ(Boxes(), Texts{std::string("Informação: ") + m.noAlias});
    EXPECT_EQ(Panels(), (Texts{"", "", ""}));

    // Declined: the question names the alias; nothing changes.
    ShowOn("DADOS");
    boxes_.Clear();
    ClickAsAPerson(form_.get()->*m.button);
    EXPECT_EQ(Boxes(), Texts{std::string("Confirmação: ") + m.question});
    // Panels() leaves out panel 0, which names the alias; the three texts are panels 1 to 3, still
    // blank because a declined run sets no counters.
    EXPECT_EQ(Panels(), (Texts{"", "", ""}));
    EXPECT_FALSE(form_->FRunning);

    // An alias without tables: zero counters, empty lists, and the closing message.
    ShowOn("VAZIO");
    boxes_.Clear();
    RunConfirmed(form_.get()->*m.button);
    EXPECT_EQ(Panels(), (Texts{"Verificados: 0/0", "Erros: 0", "Reindexados: 0"}));
    EXPECT_EQ(form_->dsIndices->count(), 0);
    EXPECT_EQ(form_->dsReindexados->count(), 0);
    // The question is box 0 and the closing message box 1. The ASSERT ends the test before a
    // missing second box could be read out of range.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], std::string("Informação: ") + m.operation + " concluída!");
    EXPECT_FALSE(form_->FRunning);
    EXPECT_FALSE(form_->btCancela->isVisible());
    // The cursor belongs to the platform's screen object, not to the window, so it is checked
    // apart from the window's own state.
    EXPECT_EQ(platform::Screen().Cursor(), platform::TCursor::crDefault);
  }
}

TEST_F(IndexRunsWindowTest, CountersAndListsOfEachRunOverSoundIndexes) {
  struct Case {
    const Member& member;
    Texts left, right, panels;
  } cases[] = {
      {kMembers[0], kAllTicked, {}, {"Verificados: 5/5", "Erros: 0", "Reindexados: 0"}},
      {kMembers[1], kAllTicked, {}, {"Verificados: 5/5", "Erros: 0", "Reindexados: 0"}},
      // The primary indexes are sound: their add is asked all the same, and refused.
      {kMembers[2],
       kAllTicked,
       {"-ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty", "+ARTIGOS.DB.ByNameCity",
        "-CLIENTES.DB.PrimaryKey", "+CLIENTES.DB.City"},
       {"Verificados: 5/5", "Erros: 2", "Reindexados: 3"}},
  };
  // One window serves all three runs, so each run must clear what the one before left: the second
  // expects five entries on the left, not ten. In the Reindexa row the two "-" entries give
  // "Erros: 2" and the three "+" entries "Reindexados: 3".
  ShowOn("DADOS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member.label);
    RunConfirmed(form_.get()->*c.member.button);
    EXPECT_EQ(Entries(form_->dsIndices), c.left);
    EXPECT_EQ(Entries(form_->dsReindexados), c.right);
    EXPECT_EQ(Panels(), c.panels);
    EXPECT_FALSE(form_->Table1.Active());
  }
  // The files of every index are in place, and sound.
  RunConfirmed(form_->btVerifica);
  // This run comes after Reindexa, so it checks the three secondary indexes that were just
  // rebuilt.
  EXPECT_EQ(Entries(form_->dsIndices), kAllTicked);
}

TEST_F(IndexRunsWindowTest, CancelaDuringTheKthIndexFinishesItAndStopsWithTheWarning) {
  // What presses "Cancela": a click on it, or Esc.
  const std::function<void(TfrmReindexar1&)> click = [](TfrmReindexar1& w) {
    ClickAsAPerson(w.btCancela);
  };
  // sendEvent delivers the key to the window before it returns, whichever control has the focus,
  // so the press falls inside the running step.
  const std::function<void(TfrmReindexar1&)> esc = [](TfrmReindexar1& w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
  };
  struct Case {
    const char* label;
    const Member& member;
    // Counted from 1 in list entries: 2 means the moment the second entry appears in the watched
    // list.
    int k;
    bool duringRebuild;  // pressed while the k-th rebuild pumps, not the k-th check
    // A reference, so it must be bound to the named click and esc above, which outlive the table;
    // a lambda written in the row would leave it dangling.
    const std::function<void(TfrmReindexar1&)>& press;
    Texts left, right;
    const char* checked;
  } cases[] = {
      {"first index", kMembers[0], 1, false, click, {"+ARTIGOS.DB.PrimaryKey"}, {},
       "Verificados: 1/5"},
      {"third, the last of its table", kMembers[0], 3, false, esc,
       {"+ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty", "+ARTIGOS.DB.ByNameCity"}, {},
       "Verificados: 3/5"},
      {"the very last", kMembers[0], 5, false, click, kAllTicked, {}, "Verificados: 5/5"},
      {"a check in Reindexa: its rebuild is done too", kMembers[2], 2, false, click,
       {"+ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty"},
       {"-ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty"}, "Verificados: 2/5"},
      {"a rebuild in Reindexa", kMembers[2], 4, true, esc,
       {"+ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty", "+ARTIGOS.DB.ByNameCity",
        "+CLIENTES.DB.PrimaryKey"},
       {"-ARTIGOS.DB.PrimaryKey", "+ARTIGOS.DB.Qty", "+ARTIGOS.DB.ByNameCity",
        "-CLIENTES.DB.PrimaryKey"},
       "Verificados: 4/5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ShowOn("DADOS");
    boxes_.Clear();
    bool runningWhenPressed = false;
    // Set up before the run starts, because RunConfirmed comes back only when the run is over. The
    // lambda refers to locals of this round.
    AtEntry(c.duringRebuild ? form_->dsReindexados : form_->dsIndices, c.k, [&] {
      runningWhenPressed = form_->FRunning && form_->btCancela->isVisible() &&
                           platform::Screen().Cursor() == platform::TCursor::crHourGlass;
      c.press(*form_);
    });
    RunConfirmed(form_.get()->*c.member.button);
    // Starts as false, so this also fails when the k-th entry was never reached and nothing was
    // pressed.
    EXPECT_TRUE(runningWhenPressed);
    EXPECT_EQ(Entries(form_->dsIndices), c.left);
    // In the fourth case the press comes at the second check, yet the right list also has two
    // entries: the index in hand gets its rebuild before the run stops.
    EXPECT_EQ(Entries(form_->dsReindexados), c.right);
    EXPECT_EQ(Panel(1), c.checked);
    ASSERT_EQ(Boxes().size(), 2u);
    // This holds even for the press at the fifth index, where the counter shows 5/5: a cancelled
    // run warns although nothing was left to do.
    EXPECT_EQ(Boxes()[1], std::string("Aviso: ") + c.member.operation + " cancelada!");
    EXPECT_FALSE(form_->FRunning);
    EXPECT_FALSE(form_->btCancela->isVisible());
    EXPECT_EQ(platform::Screen().Cursor(), platform::TCursor::crDefault);
    EXPECT_TRUE(form_->isVisible());
  }
}

TEST_F(IndexRunsWindowTest, ClicksDuringARunChangeNothingInIt) {
  struct Case {
    const char* label;
    std::function<void(TfrmReindexar1&)> click;
    const char* panel0;
  } cases[] = {
      {"the same run button", [](TfrmReindexar1& w) { ClickAsAPerson(w.btVerifica); },
       "Database: DADOS"},
      {"another run button", [](TfrmReindexar1& w) { ClickAsAPerson(w.btReindexar); },
       "Database: DADOS"},
      {"another alias",
       [](TfrmReindexar1& w) {
         // Entry 1 is VAZIO. The selection and panel 0 move to it, while the run keeps the folder
         // it started with and still ends at 5/5.
         w.dsDatabases->SetItemIndex(1);
         w.dsDatabasesClick();
       },
       "Database: VAZIO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ShowOn("DADOS");
    boxes_.Clear();
    std::string panelsThen;
    AtEntry(form_->dsIndices, 2, [&] {
      c.click(*form_);
      // Taken right after the click, inside the run. A reset by the click would show here, whereas
      // the final counters alone could hide it.
      panelsThen = Panel(1) + " " + Panel(3);
    });
    RunConfirmed(form_->btVerifica);
    // Neither a question nor a reset of the counters: the run went on over DADOS to its end.
    EXPECT_EQ(panelsThen, "Verificados: 2/5 Reindexados: 0");
    EXPECT_EQ(Entries(form_->dsIndices), kAllTicked);
    EXPECT_EQ(form_->dsReindexados->count(), 0);
    EXPECT_EQ(Panels(), (Texts{"Verificados: 5/5", "Erros: 0", "Reindexados: 0"}));
    EXPECT_EQ(Panel(0), c.panel0);
    // Exactly two boxes: a question raised by the click in mid-run would be a third.
    EXPECT_EQ(Boxes(), (Texts{"Confirmação: Confirma verificação dos índices de \"DADOS\" ?",
                              "Informação: Verificação concluída!"}));
  }
}

TEST_F(IndexRunsWindowTest, SairDuringARunClosesOnceTheRunHasEndedUnlessAClickWithdrawsIt) {
  const auto sair = [](TfrmReindexar1& w) { ClickAsAPerson(w.BitBtn1); };
  const auto menuSair = [](TfrmReindexar1& w) { w.Sair1->trigger(); };
  struct Case {
    const char* label;
    // The close request is made at the second entry and may be withdrawn at the fourth; an empty
    // atFourth means nobody withdraws it.
    std::function<void(TfrmReindexar1&)> atSecond, atFourth;
    bool closes;
    const char* lastBox;
  } cases[] = {
      {"Sair", sair, nullptr, true, "Informação: Verificação concluída!"},
      {"&Sair", menuSair, nullptr, true, "Informação: Verificação concluída!"},
      {"Sair, then Cancela", sair, [](TfrmReindexar1& w) { ClickAsAPerson(w.btCancela); },
       false, "Aviso: Verificação cancelada!"},
      {"Sair, then Esc", menuSair,
       [](TfrmReindexar1& w) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&w, &press);
       },
       false, "Aviso: Verificação cancelada!"},
      {"Sair, then a run button", sair, [](TfrmReindexar1& w) { ClickAsAPerson(w.btCorrige); },
       false, "Informação: Verificação concluída!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Closing with an alias selected writes this file, so it is removed first; its presence
    // afterwards then shows whether this round closed the window.
    std::filesystem::remove(SettingsFile());
    ShowOn("DADOS");
    boxes_.Clear();
    bool heldWhileRunning = false;
    AtEntry(form_->dsIndices, 2, [&] { c.atSecond(*form_); });
    // One entry after the request the window must still be visible, which shows that the close
    // waits for the run and does not cut it short.
    AtEntry(form_->dsIndices, 3, [&] { heldWhileRunning = form_->isVisible(); });
    if (c.atFourth) AtEntry(form_->dsIndices, 4, [&] { c.atFourth(*form_); });
    RunConfirmed(form_->btVerifica);
    EXPECT_TRUE(heldWhileRunning);
    ASSERT_FALSE(boxes_.Shown().empty());
    // A held close does not suppress the closing message, and a run button pressed in mid-run
    // withdraws the close without cancelling: the message is still "concluída".
    EXPECT_EQ(Boxes().back(), c.lastBox);
    EXPECT_EQ(form_->isVisible(), !c.closes);
    EXPECT_EQ(std::filesystem::exists(SettingsFile()), c.closes);
    if (c.closes) {
      EXPECT_NE(ReadText(SettingsFile()).find("Database=DADOS"), std::string::npos);
    }
  }
}

TEST_F(IndexRunsWindowTest, ATableWhoseDefinitionsCannotBeReadIsToldTwiceAndSkipped) {
  // Plain text under a table's name, so the folder lists it but its index definitions cannot be
  // read. The total stays 5 because the table adds no indexes to it.
  engine::testing::WriteFile(Table("BROKEN.DB").string(), "not a table");
  ShowOn("DADOS");
  boxes_.Clear();
  RunConfirmed(form_->btVerifica);
  EXPECT_EQ(Boxes(), (Texts{"Confirmação: Confirma verificação dos índices de \"DADOS\" ?",
                            "Informação: Não foi possível ler índices da tabela BROKEN.DB",
                            "Informação: Não foi possível ler índices da tabela BROKEN.DB",
                            "Informação: Verificação concluída!"}));
  EXPECT_EQ(Entries(form_->dsIndices), kAllTicked);
  EXPECT_EQ(Panels(), (Texts{"Verificados: 5/5", "Erros: 0", "Reindexados: 0"}));
}

TEST_F(IndexRunsWindowTest, AnAliasWhoseFolderCannotBeOpenedLeavesTheWindowIdleAndClosable) {
  ShowOn("DADOS");
  // A good run first, so that the lists and panels hold something the failed run could wrongly
  // clear.
  RunConfirmed(form_->btVerifica);
  const Texts left = Entries(form_->dsIndices);
  const Texts panels = Panels();
  std::filesystem::rename(folder_, tmp_.path() / "longe");
  boxes_.Clear();
  RunConfirmed(form_->btCorrige);
  ASSERT_EQ(Boxes().size(), 2u);
  // rfind with position 0 tests only the start of the text, so the box must be an error but its
  // wording is left open.
  EXPECT_EQ(Boxes()[1].rfind("Erro: ", 0), 0u) << Boxes()[1];
  EXPECT_EQ(Entries(form_->dsIndices), left);
  // The old counters survive, so a run must not reset them before the folder has been opened.
  EXPECT_EQ(Panels(), panels);
  EXPECT_FALSE(form_->FRunning);
  EXPECT_FALSE(form_->btCancela->isVisible());
  EXPECT_EQ(platform::Screen().Cursor(), platform::TCursor::crDefault);

  // A new run works, and so does closing the window.
  std::filesystem::rename(tmp_.path() / "longe", folder_);
  RunConfirmed(form_->btVerifica);
  EXPECT_EQ(Entries(form_->dsIndices), kAllTicked);
  ClickAsAPerson(form_->BitBtn1);
  // The click only asks for the close; handling the pending events carries it out before the
  // window is checked.
  QApplication::processEvents();
  EXPECT_FALSE(form_->isVisible());
}

}  // namespace
