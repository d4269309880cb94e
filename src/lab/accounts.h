#pragma once
// The dashboard's accounts (vez_control.accounts): a name, a role and a password hash. Who may
// do what follows from the role alone: a viewer reads; an operator also starts and stops tests
// and adds programs; an admin also reads the audit and manages accounts.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lab/pg.h"

namespace vez::lab {

enum class Role { Viewer, Operator, Admin };

std::optional<Role> roleNamed(std::string_view name);
const char* roleName(Role role);
// Whether `role` has at least the rights of `needed`.
inline bool allows(Role role, Role needed) { return role >= needed; }

// 1 to 32 letters, digits and . _ - : it is shown on pages and in the audit as it is.
bool validAccountName(std::string_view name);

struct Account {
    std::string name;
    Role role = Role::Viewer;
    std::string passwordHash;
    bool disabled = false;
};

std::optional<Account> findAccount(Pg& db, const std::string& name);
// False when the name is taken.
bool addAccount(Pg& db, const Account& account);
// False when there is no such account.
bool setPasswordHash(Pg& db, const std::string& name, const std::string& hash);
bool setDisabled(Pg& db, const std::string& name, bool disabled);
// {accounts: [{name, role, disabled, created_at, changed_at}]}, by name.
nlohmann::json listAccounts(Pg& db);

}  // namespace vez::lab
