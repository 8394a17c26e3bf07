#pragma once

// The pages of the settings sheet: the configuration page always, the others created for the
// connected probe as the page-set decision says and deleted at disconnect. The pages that hold a
// settings group are found by their group and answer through CGroupPage; a controller that needs a
// page's own functions looks the page up by its class.

#include <QList>
#include <cstdint>
#include <vector>

#include "controller/CPageSetPlan.h"
#include "framework/CPropertyPageBase.h"

class CPropertySheetBase;
class CPageOwner;
class CGroupPage;

class CPageSet {
public:
    CPageSet(CPropertySheetBase* pSheet, CPageOwner* pOwner);

    // Adds the optional pages in sheet order; pages that exist already are kept.
    void Create(const PAGESETPLANSTRUCT& plan);
    // Removes and deletes every page but the configuration page, from the last to the second.
    void RemoveOptional();
    QList<CPropertyPageBase*> Pages() const;

    // The page of a class, or null while the connected probe has none.
    template <typename TPage> TPage* Get() const {
        for (CPropertyPageBase* pPage : Pages())
            if (auto* pTyped = qobject_cast<TPage*>(pPage))
                return pTyped;
        return nullptr;
    }

    // The pages that hold a settings group, in sheet order.
    std::vector<CGroupPage*> GroupPages() const;
    // The page of a settings group, or null.
    CGroupPage* GroupPage(std::uint32_t dwGroup) const;
    // The settings group a page holds; PROBECONFIG_NONE for a page that holds none.
    static std::uint32_t GroupOf(const CPropertyPageBase* pPage);

private:
    CPropertySheetBase* m_pSheet;
    CPageOwner* m_pOwner;
};
