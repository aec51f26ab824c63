/*
 * Checks the table of component texts, in which a resource string answers with its built-in
 * English text until a replacement is registered for it. Texto gives the text in force, while
 * TextoPadrao keeps giving the built-in one whatever has been registered. The table is shared by
 * the whole process, so a test that registers something relies on the fixture to clear it before
 * the next test starts. Some tests pin single wordings; the large sweep compares the complete
 * resource list with an expected list written out here and then holds each translation to common
 * formatting rules. The last test builds real grids, so a QApplication must exist by then.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>

#include "controls/TextosComponentes.h"
#include "controls/cxDBGridQel.h"

namespace {

using namespace TextosComponentes;

// The fixture holds no objects, because the state its tests share lives in the text table itself
// and is reached through the functions of the TextosComponentes namespace.
class TextosComponentesTest : public ::testing::Test {
 protected:
  // Google Test calls this after each test of the fixture, even one that stopped at a fatal
  // assertion. A replacement left behind would give Portuguese texts to tests that expect the
  // built-in ones, and would make TemSubstituto answer true for resources that a later test never
  // registered.
  void TearDown() override { RemoveSubstitutos(); }
};

// Walks through both states of the table in one test: first the lookups without replacements, then
// the same lookups after the registration. The order matters, because once the Portuguese texts
// are registered the built-in ones can only be reached through TextoPadrao.
TEST_F(TextosComponentesTest, BuiltInTextsUntilThePortugueseOnesAreRegistered) {
  // Cleared here as well, since the fixture clears only afterwards: a test of another suite may
  // have run earlier in the same process and left replacements registered.
  RemoveSubstitutos();
  EXPECT_EQ(Texto(GridNoDataInfo), "<No data to display>");
  EXPECT_EQ(Texto(DateEditNow), "Now");
  RegistraTextosPortugues();
  // The same identifiers are looked up again, so registration changes what a lookup returns and
  // not the key used for it. Comparing a QString with a narrow literal decodes the literal as
  // UTF-8, which means this source has to stay saved as UTF-8 for the accents to match.
  EXPECT_EQ(Texto(GridNoDataInfo), "<Não existem dados para visualizar>");
  EXPECT_EQ(Texto(DateEditNow), "Agora");
  EXPECT_EQ(Texto(DateEditInvalidDate), "Data inválida");
  // The relative dates are whole phrases with a verb of their own: "é hoje" is in the present and
  // "foi ontem" in the past, where the English texts "is today" and "is yesterday" share one verb.
  // Such a text therefore cannot be put together from a common verb and a separate date word.
  EXPECT_EQ(Texto(FilterOpToday), "é hoje");
  EXPECT_EQ(Texto(FilterOpYesterday), "foi ontem");
  EXPECT_EQ(Texto(FilterOpNext7Days), "Próximos 7 días");
  // The built-in text is kept.
  EXPECT_EQ(TextoPadrao(GridNoDataInfo), "<No data to display>");
}

// Shows that replacements belong to the resource identifier and not to the English text. Two
// resources with the same English wording can be translated differently, which a lookup keyed by
// the English text could not express.
TEST_F(TextosComponentesTest, SameBuiltInTextOwnedByDifferentParts) {
  RegistraTextosPortugues();
  // Establishes the premise of the next two checks: if the built-in texts differed, two different
  // translations would say nothing about how the table is keyed.
  EXPECT_EQ(TextoPadrao(EditPopupCopy), TextoPadrao(PreviewMenuCopy));
  EXPECT_EQ(Texto(EditPopupCopy), "Copiar");
  EXPECT_EQ(Texto(PreviewMenuCopy), "&Copiar");
  // The two help texts use the same word with different accelerator letters, u in "Aj&uda" and A
  // in "&Ajuda". Each still has exactly one accelerator, so the count rule in the sweep accepts
  // both, and only these exact comparisons notice a letter that moves.
  EXPECT_EQ(Texto(PrintDialogHelp), "Aj&uda");
  EXPECT_EQ(Texto(PreviewMenuHelp), "&Ajuda");
  // The expected list has the short text "in" twice, once among the filter operators and once
  // among the units. The unit becomes the inch sign and the operator becomes "em", so mixing up
  // the two identifiers would show here.
  EXPECT_EQ(Texto(UnitInches), "\"");
  EXPECT_EQ(Texto(FilterOpIn), "em");
  // The sweep counts %s, %d and %% but not the # marks, so the two # placeholders of this page
  // text are protected by this exact comparison.
  EXPECT_EQ(Texto(PageOfPages), "Página # de # Página(s)");
  // Boolean texts also exist once per owner: the expected list holds four pairs of "True" and
  // "False". This line and the next take one value from the grid's pair and the other from the
  // printing pair, to see that more than one of those pairs is translated.
  EXPECT_EQ(Texto(GridTrue), "Sim");
  EXPECT_EQ(Texto(PrintFalse), "Não");
  // The font sample is registered with the same letters as the built-in text, so having a
  // replacement does not imply a different text. The sweep has to list such texts as exceptions.
  EXPECT_EQ(Texto(PreviewFontSample), "AaBbCcDdEeXxYyZz");
  EXPECT_EQ(Texto(DateSeventh), "7");
}

// Registers single texts instead of the whole Portuguese set, so that only one resource has a
// replacement. The last registration wins, and it does so without removing the earlier one first.
TEST_F(TextosComponentesTest, RegisteringAgainReplacesTheEarlierReplacement) {
  Registra(GridDataLevels, "x");
  Registra(GridDataLevels, "Níveis");
  EXPECT_EQ(Texto(GridDataLevels), "Níveis");
  EXPECT_TRUE(TemSubstituto(GridDataLevels));
  // TemSubstituto answers for one resource at a time. This one was not registered here, so the
  // check also depends on the table having been cleared after the tests that ran before.
  EXPECT_FALSE(TemSubstituto(GridDeletingConfirmation));
}

// Follows a listener through its life: it is added, called on a registration, removed by the
// identifier that AddOuvinteDatas returned, and then left alone by the next registration.
TEST_F(TextosComponentesTest, DateEditorsAreToldWhenTheWordsChange) {
  int avisos = 0;
  // The lambda refers to a local counter, so the listener must be removed before the test body
  // ends. TearDown touches the table again after that counter has gone out of scope.
  const int id = AddOuvinteDatas([&] { ++avisos; });
  RegistraTextosPortugues();
  // Registering the whole set replaces many date words but leads to a single call. Listeners can
  // therefore refresh everything they show in one go and need not expect one call for each text.
  EXPECT_EQ(avisos, 1);
  RemoveOuvinteDatas(id);
  RegistraTextosPortugues();
  // The count stays at 1 although the set was registered a second time, so the identifier passed
  // to RemoveOuvinteDatas detached this listener. Without the removal a further call could still
  // reach the lambda.
  EXPECT_EQ(avisos, 1);
}

// Pins a selection of wordings letter for letter, with their spelling, capitals, accents and
// blanks. The sweep would accept another wording with the same placeholders and accelerators, so a
// deliberate change to one of these texts has to be made here too.
TEST_F(TextosComponentesTest, TheTextsGivenForTheirOwnWording) {
  RegistraTextosPortugues();
  // Each pair holds a resource identifier and its expected text. Both are plain C strings, so the
  // array needs no QString objects, and the accented texts are decoded only when they are
  // compared.
  const std::pair<const char*, const char*> casos[] = {
      {FilterOpEquals, "igual a"},
      {FilterOpLike, "like (SQL)"},
      {FilterOpLast7Days, "Últimos 7 días"},
      {FilterOpPast, "Pasado"},
      {FilterCustom, "(Filtro...)"},
      {FilterBuilderAddGroup, "Agregar &Grupo"},
      {FilterBuilderRemoveRow, "&Remover Coluna"},
      {FilterDialogShowRowsWhere, "Mostrar coluna a onde:"},
      {FilterBuilderOpenCaption, "Abrir un filtro existente"},
      {FilterBuilderDefaultFileName, "semnome.flt"},
      {GridDeletingConfirmation, "Apagar registo?"},
      {GridDataLevels, "Níveis"},
      {DateTomorrow, "Amanha"},
      {DateSaturday, "Sabado"},
      {DateFirst, "1"},
      {DateBom, "idm"},
      {DateEom, "fdm"},
      {PrinterOnPort, "%s em %s"},
      {PreviewFontName, " 12pt Times New Roman "},
      {EditorTrue, "Sim"},
      {FilterFalse, "Não"},
  };
  // A failed comparison does not end the loop, so one run reports every wording that differs. The
  // streamed identifier tells which pair it was, because the two compared values alone would show
  // only the texts.
  for (const auto& [recurso, texto] : casos) EXPECT_EQ(Texto(recurso), QString::fromUtf8(texto)) << recurso;
}

// The built-in texts of every resource string of the pack that gets a Portuguese text, by the
// family that owns it; a text that occurs more than once names one resource string each time.
const char* const kTextosDoPacote[] = {
    // Filter operators and date-range words (50)
    "equals", "does not equal", "is less than", "is less than or equal to", "is greater than",
    "is greater than or equal to", "like", "not like", "between", "not between", "in", "not in", "is yesterday",
    "is today", "is tomorrow", "is last 7 days", "is last week", "is last 14 days", "is last two weeks",
    "is last 30 days", "is last month", "is last year", "is past", "is this week", "is this month", "is this year",
    "is next 7 days", "is next week", "is next 14 days", "is next two weeks", "is next 30 days", "is next month",
    "is next year", "is future", "and", "or", "not", "blank", "is blank", "is not blank", "begins with",
    "does not begin with", "ends with", "does not end with", "contains", "does not contain", "(All)", "(Custom...)",
    "(Blanks)", "(NonBlanks)",
    // Filter builder and custom filter dialog (33)
    "AND", "OR", "NOT AND", "NOT OR", "Filter", "Add &Condition", "Add &Group", "&Remove Row", "Clear &All",
    "press the button to add a new condition", "applies to the following conditions", "<root>", "<empty>",
    "Can't build filter from source", "Custom Filter", "Invalid value", "Use", "to represent any single character",
    "to represent any series of characters", "AND", "OR", "Show rows where:", "Filter builder", "untitled.flt",
    "Open an existing filter", "Save the active filter to file", "&Save As...", "&Open...", "&Apply", "OK", "Cancel",
    "flt", "Filters (*.flt)|*.flt",
    // Grid captions and messages (26)
    "You cannot create recursive levels", "Delete record?", "Delete all selected records?", "<No data to display>",
    "Click here to define a filter", "Click here to add a new row", "<Filter is Empty>", "Customization", "Columns",
    "Drag a column header here to group by that column", "Apply Filter", "Customize...",
    "Click here to show/hide/move columns", "Clear", "Enter text to search...", "Bands",
    "Click here to show/hide/move bands", "Rows", "cxGrid does not exist", "Component does not exist", "Import error",
    "Grid view does not exist",
    "ExtLookupComboBox|Represents an ultra-advanced lookup using the QuantumGrid as its drop down control",
    "Data Levels:", "select value", "The intermediary component was not found.\nAdd it to the form and try again.",
    // Date words, week days and ordinal words (20)
    "today", "tomorrow", "yesterday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "bom", "eom", "now",
    // Date editor buttons and messages (5)
    "Clear", "Today", "Invalid Date", "Now", "Value out of bounds",
    // Context menu of the text editors (6)
    "&Copy", "Cu&t", "&Delete", "&Load...", "&Paste", "Save &As...",
    // Report files (9)
    "&Save", "Save &As...", "&Load", "U&nload", "T&itle...", "Save Report As", "Load Report", "Unload Report",
    "Save Report",
    // Buttons and commands of the printing dialogs (52)
    "OK", "&OK", "Cancel", "Close", "&Apply", "&Help", "&Fix", "&New...", "&Ignore", "&Yes", "&No", "&Edit...",
    "&Reset", "&Add", "Add &Composition", "&Default...", "&Delete...", "&Description...", "&Copy...", "Yes To &All",
    "&Restore Defaults", "Restore &Original", "Title Properties...", "P&roperties...", "Net&work...", "&Browse...",
    "Pa&ge Setup...", "Print Pre&view...", "Pre&view...", "Print...", "&Options...", "Style Options...",
    "&Define Styles...", "Print Styles", "Background", "Show &ToolBar", "D&esign...", "Move &Up", "Move Dow&n",
    "&More Colors...", "&Fill Effects...", "&No Fill", "&Automatic", "&None", "Other Te&xture...", "I&nvert Colors",
    "Se&lect Picture...", "Edit Reports", "Composition", "Report Title", "&Mode:", "&Text",
    // Report designer (139)
    "&Properties", "&Adjust on Scale", "None", "On Every Top Page", "On First Page", "Edit Description", "Rena&me",
    "&Select All", "Add Report", "Add and D&esign Report...", "New Composition", "&Name:", "&Caption:",
    "&Available Source(s)", "Only Components in Active &Form", "Only Components &without Existing ReportLinks",
    "Name", "Description", "Do you want to delete next items: %s ?", "Add Items to Composition",
    "Hide Already &Included Items", "A&vailable Items", "&Items", "&Enable", "Options", "Show",
    "&Paint Item Graphics", "&Description:", "NewReport", "Only &Selected", "&Extended Select", "&Include Fixed",
    "Fonts", "Fo&nt...", "E&ven Font...", "Odd Fo&nt...", "F&ixed Font...", "Grou&p Font...", "Change Fo&nt...",
    "Font", "Odd Font", "Even Font", "Preview Font", "Level Caption Font", "Group Node Font", "Group Footer Font",
    "Header Font", "Footer Font", "Band Font", "&Transparent", "Fi&xed Transparent", "Caption Transparent",
    "Group Transparent", "(GRAPHIC)", "Colors", "Co&lor:", "Odd Co&lor:", "E&ven Color:", "&Preview Color:",
    "&Band Color:", "Le&vel Caption Color:", "H&eader Color:", "Group &Node Color:", "&Group Footer Color:",
    "Foo&ter Color:", "F&ixed Color:", "Grou&p Color:", "Caption Color:", "Gri&d Line Color:", "&Bands",
    "Levels &Caption", "H&eaders", "Foote&rs", "&Group Footers", "Previe&w", "Preview Line Coun&t:",
    "A&uto Calculate Preview Lines", "Grid Lines", "Node Grid Lines", "GroupFooter Grid Lines", "&State Images",
    "&Images", "Text&Align", "Hori&zontally", "&Vertically", "Left", "Center", "Right", "Top", "Center", "Bottom",
    "&Border", "Hori&zontal Lines", "&Vertical Lines", "Fi&xed Horizontal Lines", "Fixe&d Vertical Lines",
    "F&lat CheckMarks", "&Display CheckMarks as Text", "Ro&w AutoHeight", "&EndEllipsis", "&Draw Border",
    "Full &Expand", "&Border Color:", "A&uto Nodes Expand", "Expand &Level:", "Fixed Rows", "Draw &Mode:", "Strict",
    "Odd/Even Rows Mode", "Chess Mode", "Borrow From Source", "3D Effects", "Use &3D Effects", "Sof&t3D", "Behaviors",
    "Miscellaneous", "On Every Page", "Node Expanding", "Selection", "&Node Auto Height", "&Transparent Graphics",
    "Auto &Width", "Display Graphic As &Text", "Transparent &Graphics", "Bands", "Headers", "Footers", "&Graphics",
    "Out of Resources", "Enter file name.", "One or more margins have invalid values",
    "One or more margins are set outside the printable area of the page", "There are no items in this view",
    "File \"%s\" already exists.", "File \"%s\" already exists. Do you want to replace it?",
    "\"%s\" is not a valid file name.",
    "One or more margins are set outside the printable area of the page.\nDo you want to continue?",
    "One or more margins are set outside the printable area of the page.\nChoose the Fix button to increase the appropriate margins.",
    "One or more margins have invalid values.\nChoose the Fix button to correct this problem.",
    // Colour names, fill effects and fill percentages (80)
    " Page Background", "Pen Color", "Font Color", "Brush Color", "HighLight", "Black", "Dark Red", "Red", "Pink",
    "Rose", "Brown", "Orange", "Light Orange", "Gold", "Tan", "Olive Green", "Dark Yellow", "Lime", "Yellow",
    "Light Yellow", "Dark Green", "Green", "Sea Green", "Bright Green", "Light Green", "Dark Teal", "Teal", "Aqua",
    "Turquoise", "Light Turquoise", "Dark Blue", "Blue", "Light Blue", "Sky Blue", "Pale Blue", "Indigo", "Blue Gray",
    "Violet", "Plum", "Lavender", "Gray-80%", "Gray-50%", "Gray-40%", "Gray-25%", "White", "&Texture", "&Pattern",
    "P&icture", "&Foreground", "&Background", "Sample:", "Fill Effects", "Paint &Mode", "Center", "Stretch", "Tile",
    "Proportional", "5%", "10%", "20%", "25%", "30%", "40%", "50%", "60%", "70%", "75%", "80%", "90%",
    "Light downward diagonal", "Light upward diagonal", "Dark downward diagonal", "Dark upward diagonal",
    "Wide downward diagonal", "Wide upward diagonal", "Light vertical", "Light horizontal", "Narrow vertical",
    "Narrow horizontal", "Dark vertical",
    // Fill patterns and textures, picture and print-style dialogs (64)
    "Dark horizontal", "Dashed downward", "Dashed upward", "Dashed vertical", "Dashed horizontal", "Small confetti",
    "Large confetti", "Zig zag", "Wave", "Diagonal brick", "Horizontal brick", "Weave", "Plaid", "Divot",
    "Dottedgrid", "Dotted diamond", "Shingle", "Trellis", "Sphere", "Small grid", "Large grid", "Small checked board",
    "Large checked board", "Outlined diamond", "Solid diamond", "Newsprint", "Green marble", "Blue tissue paper",
    "Papyrus", "Water droplets", "Cork", "Recycled paper", "White marble", "Pink marble", "Canvas", "Paper bag",
    "Walnut", "Parchment", "Brown marble", "Purple mesh", "Denim", "Fish fossil", "Oak", "Stationary", "Granite",
    "Bouquet", "Woven mat", "Sand", "Medium wood", "Picture Preview", "Width", "Height", "Brush properties",
    "&Style:", "Choose New File Name", "Enter New File Name", "Define Print Styles", "Print &Styles:",
    "Do you want to delete all not built-in styles ?", "C&lear...", "Custom Size", "Default Tray",
    "Printer selected is not valid", "Do you want to delete the \"%s\" print style?",
    // Print dialog and printer states (64)
    "Printer is not currently printing", "Printing in progress", "%s on %s", "Printer index out of range",
    "There is no default printer selected", "Edit AutoText Entries", " Enter A&utoText Entries Here: ", "Print",
    " Printer ", "&Name:", "Status:", "Type:", "Where:", "Comment:", "Print to &File", " Page range ", "&All",
    "Curr&ent Page", "&Selection", "&Pages:", " Copies ", "N&umber of Pages:", "Number of &Copies:",
    "Colla&te Copies", "All", "Even", "Odd", " Print St&yles ", "Choose File Name", "All Files", "Printer Files",
    "Page numbers out of range (%d - %d)", "Invalid page ranges", "Enter page numbers",
    "No printers are installed. To install a printer, point to Settings on the Windows Start menu, click Printers, and then double-click Add Printer. Follow the instructions in the wizard.",
    "Paused", "Pending Deletion", "Busy", "Door Open", "Error", "Initializing", "IO Active", "Manual Feed",
    "No Toner", "Not Available", "Offline", "Out of Memory", "Output Bin Full", "Page Punt", "Paper Jam", "Paper Out",
    "Paper Problem", "Printing", "Processing", "Toner Low", "User Intervention", "Waiting", "Warming Up", "Ready",
    "Printing: %d document(s) waiting", "Left Margin", "Top Margin",
    "Enter page numbers and/or page ranges, separated by commas.\nFor example: 1,3,5-12",
    "The printer is busy printing.\nWait until the current job ends, then try again.",
    // Margins and units, printing messages, preview toolbar and menus (61)
    "Right Margin", "Bottom Margin", "Gutter", "Header", "Footer", "in", "cm", "mm", "pt", "pi", "Default", "Inches",
    "Centimeters", "Millimeters", "Points", "Picas", "Print Preview", "Format Report", "Composition Editor",
    "Printer has not been installed or is not ready", "Unable to generate report",
    "There is no registered preview form", "Printer is busy", "Printer has encountered error !",
    "There are no Links with Assigned Component in Composition", "Building report: Completed %d%%",
    "Printing report: Completed %d page(s). Press Esc to cancel", "Define Print &Styles...", "Abort printing ?",
    "Standard Style", "Bold", "Italic", "Underline", "StrikeOut", "pt.", "There are no pages to display",
    "Page Width", "Whole Page", "Two Pages", "Four Pages", "Widen to Source Width", "MenuBar", "Standard",
    "Header and Footer", "Shortcut Menus", "AutoText", "&File", "&Design...", "&Print...", "Page Set&up...",
    "Print Styles", "&Close", "&Edit", "Cu&t", "&Copy", "&Paste", "&Delete",
    "Component \"%s\" is not supported by the component printer",
    "Components of class %s are not supported by the component printer",
    "The report link has no component assigned.\nAssign a component to it before printing.",
    "The component has no property \"%s\"",
    // Preview window (155)
    "&Find...", "Find Ne&xt", "&Replace...", "&Load...", "Pre&view...", "&Insert", "&AutoText", "AutoTe&xt...",
    "List of AutoText Entries", "In&sert AutoText", "&Page Number", "&Number of Pages", "Pa&ge Number of Pages",
    "Date and Time", "&Date", "&Time", "&User Name", "&Machine Name", "&View", "&Margins", "&Flat ToolBar Buttons",
    "&Large ToolBar Buttons", "M&argins Bar", "&Status Bar", "&Toolbars", "Page &Headers", "Page Foote&rs",
    "Switch to Left Part", "Switch to Right Part", "Switch to Center Part", "&Show Header/Footer", "&Close", "&Zoom",
    "Percent &100", "Page &Width", "W&hole Page", "&Two Pages", "&Four Pages", "&Multiple Pages",
    "Widen To S&ource Width", "&Setup...", "&Pages", "&Go", "&First Page", "&Previous Page", "&Next Page",
    "&Last Page", "&Active Page:", "F&ormat", "&Header and Footer", "&Auto Text Entries...", "Date And &Time...",
    "Page &Numbering...", "Bac&kground...", "&Fit to Page Width", "Header/Footer Background...", "Clear Text",
    "&Tools", "&Customize...", "&Options...", "&Help", "Help &Topics...", "&About...", "Preview", "AutoText",
    "Built-in Menus", "Shortcut Menus", "New Menu", "Design Report", "Print", "Print Dialog", "Page Setup",
    "Close Preview", "Find", "Find Next", "Replace", "Edit AutoText Entries", "Insert Page Number",
    "Insert Number of Pages", "Insert Page Number of Pages", "Insert Date and Time", "Insert Date", "Insert Time",
    "Insert User Name", "Insert Machine Name", "View Margins", "View Large Buttons", "View Margins Status Bar",
    "View Page Status Bar", "View Page Header", "View Page Footer", "Switch to Left Header/Footer Part",
    "Switch to Right Header/Footer Part", "Switch to Center Header/Footer Part", "Switch Between Header and Footer",
    "Close", "Zoom", "Zoom 100%", "Zoom Page Width", "Whole Page", "Two Pages", "Four Pages", "Multiple Pages",
    "Widen To Source Width", "Setup Zoom Factor", "Format Date and Time", "Format Page Number", "Background",
    "Fit to Page Width", "Header/Footer Background", "Clear Header/Footer Text", "First Page", "Previous Page",
    "Next Page", "Last Page", "Active Page", "Customize Toolbars", "Options", "Help Topics", "About",
    "&Large Buttons", "&Flat Buttons", "Paper Size:", "Status:", "Ready", "Printing. Completed %d page(s)",
    "Generating Report. Completed %d%%", "Double Click for Change Paper Size", "Double Click for Change Margins",
    "Date and Time", "&Available Date Formats:", "Available &Time Formats:", "&Update Automatically",
    "Page Number Format", "Page Numbering", "Number &Format:", "&Continue from Previous Section", "Start &At:",
    "Zoom", " Zoom To ", "Page &Width", "W&hole Page", "&Two Pages", "&Four Pages", "&Many Pages:", "P&ercent:",
    " Preview ", " 12pt Times New Roman ", "AaBbCcDdEeXxYyZz", "Pages", "Cancel", "Options", "&General",
    "Do you want to change the default date and time formats?",
    "Do you want to change the default page numbering format?",
    // Preview options and page setup (54)
    " &Show ", "&Margins ", "Margins &Hints", "Margins Hints While &Dragging", "&Large Toolbar Buttons",
    "&Flat Toolbar Buttons", "Margins &Color:", "Measurement &Units:", "Save for &RunTime too",
    "&Zoom on roll with IntelliMouse", "Zoom Ste&p:", "Copy (%d) of ", "Page Setup", "Style &Name:", "&Page",
    "&Margins", "&Header / Footer", "&Scaling", " Paper ", "T&ype", "Dimension", "&Width:", "H&eight:",
    "Paper so&urce:", " Orientation ", "P&ortrait", "&Landscape", " Print Order ", "&Down, then over",
    "O&ver, then down", " Shading ", "Print using &gray shading", "Center on page", "Hori&zontally", "&Vertically",
    "Header ", "&Font...", "&Background", "Footer ", "Fo&nt...", "Back&ground", "&Top:", "&Left:", "Ri&ght:",
    "&Bottom:", "H&eader:", "Foote&r:", "Alignment", " Vertical Alignment ", "&Reverse on even pages", "&Adjust To:",
    "&Fit To:", "% normal size", "A style named \"%s\" already exists.",
    // Page scaling, header and footer texts, month names, compass points (53)
    "page(s) &wide by", "&tall", "Of", "Last Printed ", "Filename ", "Filename and path ", "Printed By ",
    "Printed On ", "Created By ", "Created On ", "Confidential", "Unknown", "Page Number", "Total Pages",
    "Page # of Pages #", "Date and Time", "Date", "Time", "User Name", "Machine Name", "Page Number", "Total Pages",
    "Page # of Pages #", "Date and Time Printed", "Date Printed", "Time Printed", "User Name", "Machine Name",
    "Page #", "Total Pages", "Page # of Pages #", "Date & Time Printed", "Date Printed", "Time Printed", "User Name",
    "Machine Name", "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December", "East", "West", "South", "North", "Total",
    // Report options of grids (75)
    "Flat", "Standard", "UltraFlat", "View", "Behaviors", "Preview", "Cards", "Formatting", "Look and Feel",
    "&Caption", "&Filter Bar", "Refinements", "Process &Selection", "Process E&xact Selection", "Expanding",
    "&Groups", "&Details", "Start from Active Details", "Only Active Details", "&Visible", "A&uto Height",
    "&Max Line Count: ", "Sizes", "&Keep Same Width", "Keep Same &Height", "Framing", "Spacing", "Shadow", "&Depth:",
    "&Position", "Positioning", "H&orizontal:", "V&ertical:", "Count = 0", "Pagination", "By Bands", "By Columns",
    "By &Rows", "By TopLevel Groups", "One Group Per Page", "Size", "BandHeader", "Caption", "Card Caption Row",
    "Card Row Caption", "Category", "Content", "Content Even Rows", "Content Odd Rows", "Filter Bar", "Footer",
    "Footer Row", "Group", "Header", "Indent", "Preview", "Selection", "Styles", "Style Sheets", "&Texture...",
    "Cl&ear", "Co&lor...", "Save &As...", "Rena&me...", "Load Texture", "Unnamed", "Enter New StyleSheet Name: ",
    "&Use Native Styles", "&Suppress Background Textures", "Consume Selection Style",
    "The \"On Every Page\" mode cannot be used together with the grouping of the view.\nTurn one of them off\nand print again.",
    "The \"On Every Page\" mode cannot be used with the current pagination.\nChoose another pagination\nor turn the mode off.",
    "Do you want to delete the \"%s\" style sheet?", "A style sheet named \"%s\" already exists.",
    "Cannot load the image from \"%s\".",
    // Chart customisation (13)
    "%s for %s is %s", "Customize Chart", "No diagram", "Column diagram", "Bar diagram", "Line diagram",
    "Area diagram", "Pie diagram", "Series", "Sort by:", "<none series>", "Data Groups", "Options",
    // Yes/no texts of boolean values (8)
    "True", "False", "True", "False", "True", "False", "True", "False",
    // Texts that are empty in the pack (9)
    "", "", "", "", "", "", "", "", "",
};

// Checks completeness first and form second. The first half proves that the resources and the
// expected list hold the same English texts equally often, and the second half visits each
// resource once to compare its translation with that English text.
TEST_F(TextosComponentesTest, EveryResourceStringOfThePackHasItsPortugueseText) {
  const QStringList recursos = Recursos();
  // The family sizes noted in the expected list add up to this number: 50 + 33 + 26 + 20 and so
  // on, down to 8 boolean texts and 9 empty ones, make 976. A new resource needs its text in that
  // list, a new family count and a new total in both checks. A wrong total ends the test here,
  // since the comparisons below would only repeat the difference.
  ASSERT_EQ(recursos.size(), 976);
  // A set drops repeated identifiers, so a size equal to the list's size means that no identifier
  // occurs twice. Repeated English texts are fine and are dealt with by the counts below.
  EXPECT_EQ(QSet<QString>(recursos.begin(), recursos.end()).size(), 976) << "each row is a resource string of its own";
  // Both hashes map an English text to the number of times it occurs, which compares the two lists
  // without regard to their order. Plain sets would not do: "True" occurs four times and "AND"
  // twice, and losing one of those resources would go unnoticed.
  QHash<QString, int> esperados, achados;
  // The index operator of QHash inserts a missing key with the value 0, so the first occurrence of
  // a text gives 1 and each repetition adds one.
  for (const char* t : kTextosDoPacote) ++esperados[QString::fromUtf8(t)];
  for (const QString& r : recursos) ++achados[TextoPadrao(r)];
  // The hashes are equal only when they have the same keys with the same counts. A text that is
  // missing, added, respelled or repeated too often makes them differ, whichever side it is on.
  EXPECT_EQ(achados, esperados);
  // A null QString finds the entry stored under an empty one, because Qt treats the two as equal
  // and gives them the same hash.
  EXPECT_EQ(achados.value(QString()), 9);

  // Registered only now because the first half needs no replacements. The loop below does need
  // them: without this call TemSubstituto would be false and Texto would return the English text
  // for each resource.
  RegistraTextosPortugues();
  // Names, units, symbols and percentages read the same in Portuguese; every other text changes.
  const QSet<QString> iguais{"", " 12pt Times New Roman ", "AaBbCcDdEeXxYyZz", "OK", "&OK", "&Zoom", "Zoom",
                             "Zoom 100%", "H&orizontal:", "V&ertical:", "Total", "Use", "cm", "mm", "pt", "pt.",
                             "pi", "flt", "5%", "10%", "20%", "25%", "30%", "40%", "50%", "60%", "70%",
                             "75%", "80%", "90%"};
  // Matches an ampersand followed by something other than a blank or another ampersand, which is
  // how an accelerator is written. "&Help" counts as one, whereas the ampersand in "Date & Time
  // Printed" stands before a blank and counts as none.
  static const QRegularExpression acelerador("&[^& ]");
  for (const QString& r : recursos) {
    // Adds the resource identifier to each failure reported in this pass. Without it a failed
    // count would show two numbers and not the text they came from.
    SCOPED_TRACE(r.toStdString());
    // Required even where both languages read the same: "OK" must have its own registered entry,
    // so that a text which is unchanged on purpose can be told from one that was forgotten.
    EXPECT_TRUE(TemSubstituto(r));
    // The two texts are compared by counts and not by position. "Building report: Completed %d%%"
    // needs one %d and one %% in its translation, while a text with several %s marks passes with
    // any word order between them.
    const QString ingles = TextoPadrao(r), portugues = Texto(r);
    // The exemption goes by English text, so it covers each resource with that text, such as both
    // entries that read "Zoom". It is also one-sided: an exempt text may still be translated
    // differently, because equality is not demanded of it.
    if (!iguais.contains(ingles)) {
      EXPECT_NE(portugues, ingles);
    }
    // The same placeholders, the same accelerator key count (the text editor's copy excepted),
    // and the blanks that frame a group caption.
    for (const char* marca : {"%s", "%d", "%%"}) EXPECT_EQ(portugues.count(marca), ingles.count(marca));
    // The editor's copy text is expected as "Copiar", without an accelerator, whereas its English
    // text has one. The counts would be 0 and 1, so this resource is left out by its identifier,
    // and the preview menu's copy text, which has the same English wording, is still checked.
    if (r != EditPopupCopy) {
      // Only the number of accelerators has to agree, since the letter depends on the translated
      // word. "&Help" and "Aj&uda" both give 1.
      EXPECT_EQ(portugues.count(acelerador), ingles.count(acelerador));
    }
    // Works in both directions: " Printer " has to keep its leading blank, and a text without one
    // must not gain it. The end is tested separately because texts such as "Header " have a blank
    // on that side only.
    EXPECT_EQ(portugues.startsWith(' '), ingles.startsWith(' '));
    EXPECT_EQ(portugues.endsWith(' '), ingles.endsWith(' '));
  }
}

// Links the table with a real control by reading the hint of the find panel in a grid made before
// the registration and in another made after it.
TEST_F(TextosComponentesTest, TheGridsFindPanelReadsItsTextFromTheTable) {
  RemoveSubstitutos();
  {
    // This grid lives in a block of its own and is gone before the Portuguese texts are
    // registered. The test thus shows what a newly built grid reads, and makes no statement about
    // a grid that is already open when the texts change.
    TcxDBGridQel grade;
    EXPECT_EQ(grade.findChild<QLineEdit*>("edtFindPanel")->placeholderText(), "Enter text to search...");
  }
  RegistraTextosPortugues();
  // A new grid is built after the registration, so its hint comes from the replacement. The editor
  // is found by its object name, which must stay the same in the control and here; the grid does
  // not have to be shown for this.
  TcxDBGridQel grade;
  EXPECT_EQ(grade.findChild<QLineEdit*>("edtFindPanel")->placeholderText(), "Digite o texto a procurar...");
}

}  // namespace
