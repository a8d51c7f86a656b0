// The face's popup menus, the cabinet sheet, the file actions and the clicks
// and drops that reach them.
#include "panel/Console.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/LevelsSection.h"
#include "panel/sections/StatusSection.h"

#include "core/ChannelSet.h"
#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "core/identity/ProductIdentity.h"
#include "core/settings/SettingsStore.h"
#include "core/ui/MidiPanelHook.h"
#include "panel/CabPanel.h"
#include "panel/EffectMenus.h"
#include "panel/FaceClicks.h"

namespace tamsvik::face
{

/** The Console as the menus see it. */
class Console::MenuSeam : public FaceMenuHost
{
public:
    // The seam keeps a plain reference and is owned by the Console it points to, so it must not be
    // handed to anything that outlives that Console.
    explicit MenuSeam (Console& owner) : console (owner) {}

    EditorSurface& surface() override { return console.surface; }
    MenuPresenter& menuPresenter() override { return *console.menus; }
    void closePendingBatch() override { console.closePendingBatch(); }

    bool isGateLearning() const override { return console.levels->isLearningGate(); }
    void setGateLearning (bool on) override
    {
        if (on)
            console.learnGate();
        else
            console.stopLearningGate();
    }

    void addWindowSections (juce::PopupMenu& menu) override { console.addWindowSections (menu); }
    // Passes false so that the lines come without the "IN" header, which showInputMenu asks for.
    bool addInputLines (juce::PopupMenu& menu) override { return console.addInputLines (menu, false); }
    juce::String inputDescription() const override { return console.describeInputs(); }

    int driveTurn() const override { return console.driveStepsOn ? 1 : 0; }
    void setDriveTurn (int turn) override
    {
        // Turn 1 means drive steps on, and any other number switches them off.
        console.setDriveSteps (turn == 1);
    }

    void openMidiPanel() override
    {
        const auto& product = console.surface.getProduct();
        const auto* row = findProductRow (product.name);
        // A product without a row in the table is shown under its own name.
        const auto name = row != nullptr ? juce::String::fromUTF8 (row->displayName) : juce::String (product.name);

        // The factory may return no panel, and then no sheet opens.
        if (auto panel = ui::makeMidiPanel (name, console.look.midiText))
            console.showSheet (std::move (panel));
    }

    juce::StringArray demoNames() const override { return console.surface.demoNames(); }
    bool isDemoPlaying() const override { return console.surface.isDemoPlaying(); }
    int demoIndex() const override { return console.surface.demoIndex(); }
    void setDemoPlaying (bool on) override { console.surface.setDemoPlaying (on); }
    void selectDemo (int index) override { console.surface.selectDemo (index); }

    juce::Component* registerKey (int index) override
    {
        // The range check gives null for a bad index, so callers must be ready for a missing key.
        return juce::isPositiveAndBelow (index, ToneSection::recallKeyCount) ? &console.tone->getRecallKey (index) : nullptr;
    }

    channels::Channels* channelStore() override { return console.channels; }

private:
    Console& console;
};

void Console::buildMenus()
{
    setLookAndFeel (&menuLook);
    // The seam is made first because menuHost dereferences it without a check. The dialogs and
    // menus pointers must be set by now as well, as they are dereferenced below.
    menuSeam = std::make_unique<MenuSeam> (*this);

    // Without a channel store cabinetActions stays null, which is why its users test it before
    // use. The same goes for presetMenu and presets.
    if (channels != nullptr)
    {
        cabinetActions = std::make_unique<CabinetActions> (
            *channels, surface.getParameterState(),
            CabinetActions::Services { nativeChoosers, desktopTrash, *dialogs, quorvane::appkit::SettingsStore::forProduct (surface.getProduct()) },
            juce::String (surface.getProduct().name));
        cabinetActions->closePendingBatch = [this] { closePendingBatch(); };
        cabinetActions->cabinetsChanged = [this] { cabinetsChanged(); };
        cabinetActions->rebindToneKnobs = [this] { bindToneKnobs(); };
        // The choice is made at each export, so a captureExport function given to the Console
        // later still takes effect. Otherwise the surface does the export.
        cabinetActions->captureExport = [this] { return captureExport != nullptr ? captureExport() : surface.exportCapture(); };
    }

    if (presets != nullptr)
    {
        presetMenu = std::make_unique<PresetMenu> (surface, *presets, *dialogs, *menus);
        presetMenu->closePendingBatch = [this] { closePendingBatch(); };
        // Running the timer's work at once updates the legends without waiting for the next tick.
        presetMenu->refresh = [this] { timerCallback(); };
    }
}

FaceMenuHost& Console::menuHost() noexcept
{
    return *menuSeam;
}

void Console::useServices (MenuPresenter& presenter, FileChoosers& choosers, Trash& trash, Dialogs& boxes)
{
    // Only the addresses are kept, so the services must outlive their use by this Console.
    menus = &presenter;
    dialogs = &boxes;

    if (cabinetActions != nullptr)
    {
        // The services are fixed when CabinetActions is constructed, so changing them means
        // building a new object. Its callbacks are copied out first, or the new object would come
        // up without them. The store needs no check, since cabinetActions exists only where there
        // is one.
        auto callbacks = std::make_tuple (cabinetActions->closePendingBatch, cabinetActions->cabinetsChanged,
                                          cabinetActions->rebindToneKnobs, cabinetActions->captureExport);
        cabinetActions = std::make_unique<CabinetActions> (
            *channels, surface.getParameterState(),
            CabinetActions::Services { choosers, trash, boxes, quorvane::appkit::SettingsStore::forProduct (surface.getProduct()) },
            juce::String (surface.getProduct().name));
        // The values are paired by position, so this order must match the tuple above.
        std::tie (cabinetActions->closePendingBatch, cabinetActions->cabinetsChanged, cabinetActions->rebindToneKnobs,
                  cabinetActions->captureExport) = callbacks;
    }

    if (presetMenu != nullptr)
    {
        // The preset menu is rebuilt in the same way, with its two callbacks carried over.
        auto refresh = presetMenu->refresh;
        auto close = presetMenu->closePendingBatch;
        presetMenu = std::make_unique<PresetMenu> (surface, *presets, boxes, presenter);
        presetMenu->refresh = refresh;
        presetMenu->closePendingBatch = close;
    }
}

//==============================================================================
void Console::showRegisterMenu (int from) { face::showRegisterMenu (menuHost(), from); }
void Console::showReverbMenu() { face::showReverbMenu (menuHost(), &effects->getReverbLegend()); }
// The division legend serves as the anchor only while it is on screen. Otherwise null is passed,
// and the menu opens without that target.
void Console::showDelayMenu() { face::showDelayMenu (menuHost(), effects->getDivisionLegend().isShowing() ? &effects->getDivisionLegend() : nullptr); }
void Console::showGateMenu() { face::showGateMenu (menuHost()); }
void Console::showOutputMenu() { face::showOutputMenu (menuHost()); }
void Console::showSettingsMenu() { face::showSettingsMenu (menuHost()); }
void Console::showTunerMenu() { face::showTunerMenu (menuHost()); }
void Console::addBoostLevels (juce::PopupMenu& menu) { face::addBoostLevels (menu, menuHost()); }

void Console::showMenuAt (juce::PopupMenu menu, juce::Component* control)
{
    // A control that is given but hidden means no menu at all, while a null control means the
    // host's default placement.
    if (control != nullptr && ! control->isShowing())
        return;

    auto options = menuHost().menuOptions();

    if (control != nullptr)
        options = options.withTargetComponent (control);

    menus->show ({ std::move (menu), std::move (options), {} });
}

void Console::showPresetMenu()
{
    closePendingBatch();

    if (presetMenu != nullptr)
        presetMenu->show (&status->getPresetLegend());
}

void Console::showCabinetMenu()
{
    // A face without a channel store also takes the second path, where showCabs returns before
    // opening anything.
    if (channels != nullptr && channels->getChannelSet().drawnCabinets)
        showDrawnCabs();
    else
        showCabs();
}

void Console::showDrawnCabs()
{
    face::showDrawnCabs (menuHost());
}

void Console::showCabs()
{
    closePendingBatch();

    if (channels == nullptr || cabinetActions == nullptr)
        return;

    // The sheet is laid out in window pixels, so the limit is converted from canvas units. The 72
    // units held back in each direction come to 36 pixels at scale 0.5.
    const auto scale = CanvasSize::scale (getWidth(), getHeight());
    const juce::Point<int> limit (juce::roundToInt ((float) (CanvasSize::width - 72) * scale), juce::roundToInt ((float) (CanvasSize::height - 72) * scale));
    auto panel = std::make_unique<CabPanel> (*channels, limit);
    // useServices can replace cabinetActions while the panel is open. The weak reference then
    // turns null and the panel's keys do nothing, instead of reaching a deleted object.
    juce::WeakReference<CabinetActions> actions (cabinetActions.get());
    juce::WeakReference<Console> weak (this);

    panel->onChoose = [actions] (int index)
    {
        if (auto* a = actions.get())
            a->chooseCab (index);
    };
    panel->onAdd = [actions] { if (auto* a = actions.get()) a->chooseCabsToAdd(); };
    panel->onSave = [actions] { if (auto* a = actions.get()) a->saveCab(); };
    panel->onRename = [actions] { if (auto* a = actions.get()) a->renameCab(); };
    panel->onRemove = [actions] { if (auto* a = actions.get()) a->removeCab(); };
    panel->onToggle = [actions] { if (auto* a = actions.get()) a->toggleCab(); };
    panel->onForward = [weak] (CabinetEvent event, int index, const juce::String& name)
    {
        if (auto* console = weak.get(); console != nullptr && console->cabinetListener)
            console->cabinetListener (event, index, name);
    };
    // The OK key closes the sheet.
    panel->onOk = [weak]
    {
        // The panel lives inside the sheet and is still running its own callback, so closing waits
        // for the message loop. By then the sheet may already be gone, hence the fresh checks.
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* console = weak.get(); console != nullptr && console->sheet != nullptr && console->sheet->onDismiss)
                console->sheet->onDismiss();
        });
    };

    showSheet (std::move (panel));
}

void Console::saveCapture()
{
    if (cabinetActions != nullptr)
        cabinetActions->saveCapture();
}

void Console::cabinetsChanged()
{
    // The selector is brought in line first, and the legend is then refreshed whether or not the
    // callback given here has run.
    bringCabinetSelectorInLine (effects->getSlider (2), menuHost(), cabinetActions.get(), [this] { refreshCabinetLegend(); });
    refreshCabinetLegend();
}

void Console::refreshCabinetLegend()
{
    if (channels == nullptr)
        return;

    juce::String name;

    // Drawn cabinets show their title and user cabinets the stem of their file name. With no
    // current user cabinet the name stays empty, and a cabinet that is switched off reads "OFF"
    // whatever its name.
    if (channels->getChannelSet().drawnCabinets)
        name = channels->cabinetTitle (channels->cabinetIndex());
    else if (const auto current = channels->currentUserCab(); current >= 0)
        name = CabPanel::shownName (cabFileStem (channels->cabFiles()[current]));

    effects->getCabinetLegend().setTexts ("CAB", channels->cabOn() ? name : juce::String ("OFF"));
}

//==============================================================================
std::optional<bool> Console::playsDrawnCabinets() const
{
    // There are three answers: no value means that there is no channel store to ask, which is not
    // the same as false.
    if (channels == nullptr)
        return std::nullopt;

    return channels->getChannelSet().drawnCabinets;
}

bool Console::isInterestedInFileDrag (const juce::StringArray& files)
{
    return cabinetDrops.accepts (files);
}

void Console::fileDragEnter (const juce::StringArray&, int, int)
{
    cabinetDrops.entered();
}

void Console::fileDragExit (const juce::StringArray&)
{
    cabinetDrops.left();
}

void Console::filesDropped (const juce::StringArray& files, int, int)
{
    cabinetDrops.dropped (files);
}

//==============================================================================
void Console::mouseDown (const juce::MouseEvent& e)
{
    const auto onCanvas = e.eventComponent == &canvas;

    // The bare canvas takes every click. Clicks that come from another component count only when
    // they ask for a popup menu, so an ordinary press on a control does not also trigger the face.
    if (! onCanvas && ! e.mods.isPopupMenu())
        return;

    // Clicks on a control reach the face in the control's own space.
    const auto at = e.getEventRelativeTo (&canvas).getPosition();
    FaceAreas areas;
    // A fader and its meter form one target. The rectangles are in canvas coordinates, the same
    // space as the converted click position.
    areas.input = places.inputFaderRect.getUnion (places.inputMeterRect);
    areas.output = places.outputFaderRect.getUnion (places.outputMeterRect);
    areas.tuner = places.tunerRect;
    // Slider 2 is the cabinet selector, the same index that bindToneKnobs and cabinetsChanged use,
    // and its legend belongs to the target.
    areas.cabinet = places.sliderRects[2].getUnion (places.sliderLegendRects[2]);

    ClickFacts facts;
    facts.rightButton = e.mods.isPopupMenu();
    facts.onCanvas = onCanvas;
    // The order of the tests matters: canvasClicked runs only for a right click on the bare
    // canvas, and a section may act on it straight away. Its answer is then passed to the routing
    // as a fact.
    facts.hookTookIt = facts.rightButton && onCanvas && sectionList.canvasClicked (at, true);
    facts.hasInputLines = standaloneHooks().addInputLines != nullptr;
    facts.drawnCabinets = channels != nullptr && channels->getChannelSet().drawnCabinets;

    switch (routeFaceClick (areas, at.toFloat(), facts))
    {
        case FaceClick::inputMenu: showInputMenu(); break;
        case FaceClick::settingsMenu: showSettingsMenu(); break;
        case FaceClick::outputMenu: showOutputMenu(); break;
        case FaceClick::tunerMenu:
            // Any menu still open is dismissed before the tuner's own menu appears.
            juce::PopupMenu::dismissAllActiveMenus();
            showTunerMenu();
            break;
        case FaceClick::drawnCabinetMenu: showDrawnCabs(); break;
        case FaceClick::cabinetPanel: showCabs(); break;
        case FaceClick::toggleTuner:
            juce::PopupMenu::dismissAllActiveMenus();
            setParameter (ids::tunerOn, parameterValue (ids::tunerOn) > 0.5f ? 0.0f : 1.0f);
            break;
        case FaceClick::canvasHook:
            // Here the sections are called after the routing and with false, whereas the right
            // click above is offered to them beforehand with true.
            sectionList.canvasClicked (at, false);
            break;
        case FaceClick::none: break;
    }
}

} // namespace tamsvik::face
