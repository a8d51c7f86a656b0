/*
 * Holds the update texts in each supported language and serves them as one table of language codes
 * with key and text pairs. The English text itself is the key, and each language array is matched
 * to the keys purely by position, which pairsOf does when the table is first asked for. A new text
 * therefore goes into the keys and into every array at the same index. The names in braces are
 * placeholders and must stay spelled as in the key, though a sentence may move them. The literals
 * hold UTF-8, so they must be read as such.
 */
#include "appkit/Translations.h"

#include <iterator>

namespace quorvane::appkit
{
namespace
{
// The English keys, in table order; every language row pairs them in this order.
constexpr const char* keys[] = {
    "{product} {version} ({format}). Click for updates",
    "Check for updates",
    "Automatically, once a day",
    "Asks GitHub for the latest release. Nothing is sent to us.",
    "The request goes to github.com, which sees your IP address and this product's name and version. Nothing reaches us, and the versions are compared here on your machine.",
    "Asks {site} for the latest release.",
    "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.",
    "Like the app?",
    "Close",
    "Copy build stamp",
    "copied",
    "Checking for updates",
    "Could not check (offline?)",
    "Up to date",
    "Update available: v{version}, download",
    "Latest release: v{version}, download",
    "Download",
};

// Position decides the meaning: "Schließen" at index 8, counting from zero, answers "Close" at
// index 8 of the keys. Swapping two lines would still compile and show the wrong text. The reader
// is addressed formally, with "Sie" forms.
constexpr const char* german[] = {
    "{product} {version} ({format}). Klicken für Updates",
    "Nach Updates suchen",
    "Automatisch, einmal am Tag",
    "Fragt GitHub nach der neuesten Version. An uns wird nichts gesendet.",
    "Die Anfrage geht an github.com, das Ihre IP-Adresse sowie Name und Version dieses Produkts sieht. An uns geht nichts, und die Versionen werden hier auf Ihrem Rechner verglichen.",
    "Fragt {site} nach der neuesten Version.",
    "Die Anfrage geht an {site}, die Website des Herstellers, die Ihre IP-Adresse sowie Name und Version dieses Produkts sieht. Sonst wird nichts gesendet, und die Versionen werden hier auf Ihrem Rechner verglichen.",
    "Gefällt Ihnen die App?",
    "Schließen",
    "Build-Stempel kopieren",
    "kopiert",
    "Suche nach Updates",
    "Prüfung fehlgeschlagen (offline?)",
    "Aktuell",
    "Update verfügbar: v{version}, herunterladen",
    "Neueste Version: v{version}, herunterladen",
    "Herunterladen",
};

// "Перевірити оновлення" names the action and "Перевірка оновлень" the check in progress, so the
// two are not interchangeable. In the long site text, "сайту виробника" stands in the genitive to
// agree with "до" before the placeholder.
constexpr const char* ukrainian[] = {
    "{product} {version} ({format}). Натисніть, щоб перевірити оновлення",
    "Перевірити оновлення",
    "Автоматично, раз на день",
    "Запитує в GitHub останній випуск. Нам нічого не надсилається.",
    "Запит іде до github.com, який бачить вашу IP-адресу, а також назву й версію цього продукту. До нас нічого не надходить, а версії порівнюються тут, на вашому комп’ютері.",
    "Запитує в {site} останній випуск.",
    "Запит іде до {site}, сайту виробника, який бачить вашу IP-адресу, а також назву й версію цього продукту. Більше нічого не надсилається, а версії порівнюються тут, на вашому комп’ютері.",
    "Подобається застосунок?",
    "Закрити",
    "Копіювати штамп збірки",
    "скопійовано",
    "Перевірка оновлень",
    "Не вдалося перевірити (офлайн?)",
    "Актуальна версія",
    "Доступне оновлення: v{version}, завантажити",
    "Останній випуск: v{version}, завантажити",
    "Завантажити",
};

// The case around {site} follows the preposition: "у {site}" in the short text, but "на {site},
// сайт производителя" in the long one. The failure text asks "нет сети?", meaning no network,
// rather than borrowing the word offline.
constexpr const char* russian[] = {
    "{product} {version} ({format}). Нажмите, чтобы проверить обновления",
    "Проверить обновления",
    "Автоматически, раз в день",
    "Запрашивает у GitHub последний выпуск. Нам ничего не отправляется.",
    "Запрос идёт на github.com, который видит ваш IP-адрес, а также название и версию этого продукта. К нам ничего не поступает, а версии сравниваются здесь, на вашем компьютере.",
    "Запрашивает у {site} последний выпуск.",
    "Запрос идёт на {site}, сайт производителя, который видит ваш IP-адрес, а также название и версию этого продукта. Больше ничего не отправляется, а версии сравниваются здесь, на вашем компьютере.",
    "Нравится приложение?",
    "Закрыть",
    "Копировать штамп сборки",
    "скопировано",
    "Проверка обновлений",
    "Не удалось проверить (нет сети?)",
    "Актуальная версия",
    "Доступно обновление: v{version}, скачать",
    "Последний выпуск: v{version}, скачать",
    "Скачать",
};

// The fixed name can be declined, as in "GitHubu", but {site} is filled in as it comes, so "Zeptá
// se {site}" leaves it without an ending. New sentences should not rely on a case ending for a
// placeholder.
constexpr const char* czech[] = {
    "{product} {version} ({format}). Klikněte pro aktualizace",
    "Zkontrolovat aktualizace",
    "Automaticky, jednou denně",
    "Zeptá se GitHubu na nejnovější vydání. Nám se nic neposílá.",
    "Požadavek jde na github.com, který vidí vaši IP adresu a název a verzi tohoto produktu. K nám nic nedorazí a verze se porovnávají zde, ve vašem počítači.",
    "Zeptá se {site} na nejnovější vydání.",
    "Požadavek jde na {site}, web výrobce, který vidí vaši IP adresu a název a verzi tohoto produktu. Nic jiného se neposílá a verze se porovnávají zde, ve vašem počítači.",
    "Líbí se vám aplikace?",
    "Zavřít",
    "Kopírovat razítko sestavení",
    "zkopírováno",
    "Hledání aktualizací",
    "Kontrola se nezdařila (offline?)",
    "Aktuální",
    "Dostupná aktualizace: v{version}, stáhnout",
    "Nejnovější vydání: v{version}, stáhnout",
    "Stáhnout",
};

// The reader is addressed informally, "Haz clic" and "tu equipo", and new texts should keep that.
// Questions need the opening mark too, even inside the brackets of "(¿sin conexión?)".
constexpr const char* spanish[] = {
    "{product} {version} ({format}). Haz clic para buscar actualizaciones",
    "Buscar actualizaciones",
    "Automáticamente, una vez al día",
    "Pregunta a GitHub por la última versión. No se nos envía nada.",
    "La solicitud va a github.com, que ve tu dirección IP y el nombre y la versión de este producto. Nada nos llega, y las versiones se comparan aquí, en tu equipo.",
    "Pregunta a {site} por la última versión.",
    "La solicitud va a {site}, el sitio del fabricante, que ve tu dirección IP y el nombre y la versión de este producto. No se envía nada más, y las versiones se comparan aquí, en tu equipo.",
    "¿Te gusta la app?",
    "Cerrar",
    "Copiar sello de compilación",
    "copiado",
    "Buscando actualizaciones",
    "No se pudo comprobar (¿sin conexión?)",
    "Actualizado",
    "Actualización disponible: v{version}, descargar",
    "Última versión: v{version}, descargar",
    "Descargar",
};

// French sets a space before a question mark and a colon, so "l’app ?" and "disponible :
// v{version}" are spelled as intended. The apostrophes are the typographic U+2019, not the ASCII
// one, so a search for a plain apostrophe finds nothing here.
constexpr const char* french[] = {
    "{product} {version} ({format}). Cliquez pour les mises à jour",
    "Rechercher des mises à jour",
    "Automatiquement, une fois par jour",
    "Demande à GitHub la dernière version. Rien ne nous est envoyé.",
    "La requête va à github.com, qui voit votre adresse IP ainsi que le nom et la version de ce produit. Rien ne nous parvient, et les versions sont comparées ici, sur votre machine.",
    "Demande à {site} la dernière version.",
    "La requête va à {site}, le site de l’éditeur, qui voit votre adresse IP ainsi que le nom et la version de ce produit. Rien d’autre n’est envoyé, et les versions sont comparées ici, sur votre machine.",
    "Vous aimez l’app ?",
    "Fermer",
    "Copier l’empreinte de build",
    "copié",
    "Recherche de mises à jour",
    "Vérification impossible (hors ligne ?)",
    "À jour",
    "Mise à jour disponible : v{version}, télécharger",
    "Dernière version : v{version}, télécharger",
    "Télécharger",
};

// "Cerca aggiornamenti" is the command and "Ricerca aggiornamenti" the check under way; they
// differ by two letters and are easy to mix up. The informal "tu" form is used throughout.
constexpr const char* italian[] = {
    "{product} {version} ({format}). Clicca per gli aggiornamenti",
    "Cerca aggiornamenti",
    "Automaticamente, una volta al giorno",
    "Chiede a GitHub l’ultima versione. Non ci viene inviato nulla.",
    "La richiesta va a github.com, che vede il tuo indirizzo IP e il nome e la versione di questo prodotto. Nulla arriva a noi, e le versioni vengono confrontate qui, sul tuo computer.",
    "Chiede a {site} l’ultima versione.",
    "La richiesta va a {site}, il sito del produttore, che vede il tuo indirizzo IP e il nome e la versione di questo prodotto. Nient’altro viene inviato, e le versioni vengono confrontate qui, sul tuo computer.",
    "Ti piace l’app?",
    "Chiudi",
    "Copia il timbro di build",
    "copiato",
    "Ricerca aggiornamenti",
    "Impossibile verificare (offline?)",
    "Aggiornato",
    "Aggiornamento disponibile: v{version}, scarica",
    "Ultima versione: v{version}, scarica",
    "Scarica",
};

// The two long privacy texts differ in grammar as well as in the name: "który" refers to
// github.com, while "która" refers to "strony producenta". One cannot be made from the other by
// replacing the address. "Twój" and "Ci" are capitalised as a courtesy to the reader.
constexpr const char* polish[] = {
    "{product} {version} ({format}). Kliknij, aby sprawdzić aktualizacje",
    "Sprawdź aktualizacje",
    "Automatycznie, raz dziennie",
    "Pyta GitHub o najnowsze wydanie. Nic nie jest wysyłane do nas.",
    "Zapytanie trafia do github.com, który widzi Twój adres IP oraz nazwę i wersję tego produktu. Nic nie trafia do nas, a wersje są porównywane tutaj, na Twoim komputerze.",
    "Pyta {site} o najnowsze wydanie.",
    "Zapytanie trafia do {site}, strony producenta, która widzi Twój adres IP oraz nazwę i wersję tego produktu. Nic więcej nie jest wysyłane, a wersje są porównywane tutaj, na Twoim komputerze.",
    "Podoba Ci się aplikacja?",
    "Zamknij",
    "Kopiuj znacznik kompilacji",
    "skopiowano",
    "Sprawdzanie aktualizacji",
    "Nie udało się sprawdzić (offline?)",
    "Aktualna wersja",
    "Dostępna aktualizacja: v{version}, pobierz",
    "Najnowsze wydanie: v{version}, pobierz",
    "Pobierz",
};

// A single row serves the code "pt", with no separate regional variants, so a change of wording
// here reaches all Portuguese readers. "baixar" ends both version lines and returns as the
// separate "Baixar", and the three should change together.
constexpr const char* portuguese[] = {
    "{product} {version} ({format}). Clique para atualizações",
    "Procurar atualizações",
    "Automaticamente, uma vez por dia",
    "Pergunta ao GitHub pela versão mais recente. Nada é enviado para nós.",
    "O pedido vai para github.com, que vê o seu endereço IP e o nome e a versão deste produto. Nada chega até nós, e as versões são comparadas aqui, no seu computador.",
    "Pergunta a {site} pela versão mais recente.",
    "O pedido vai para {site}, o site do fabricante, que vê o seu endereço IP e o nome e a versão deste produto. Nada mais é enviado, e as versões são comparadas aqui, no seu computador.",
    "Gosta da app?",
    "Fechar",
    "Copiar carimbo de compilação",
    "copiado",
    "Verificando atualizações",
    "Não foi possível verificar (offline?)",
    "Atualizado",
    "Atualização disponível: v{version}, baixar",
    "Versão mais recente: v{version}, baixar",
    "Baixar",
};

// The letters ș and ț carry a comma below, not a cedilla, which makes them different characters; a
// typeface without them needs a fallback. In "build-ului" the hyphen joins the Romanian ending to
// the foreign word.
constexpr const char* romanian[] = {
    "{product} {version} ({format}). Clic pentru actualizări",
    "Caută actualizări",
    "Automat, o dată pe zi",
    "Întreabă GitHub de cea mai nouă versiune. Nu ne este trimis nimic.",
    "Cererea merge la github.com, care vede adresa ta IP și numele și versiunea acestui produs. Nimic nu ajunge la noi, iar versiunile sunt comparate aici, pe calculatorul tău.",
    "Întreabă {site} de cea mai nouă versiune.",
    "Cererea merge la {site}, site-ul producătorului, care vede adresa ta IP și numele și versiunea acestui produs. Nu se trimite nimic altceva, iar versiunile sunt comparate aici, pe calculatorul tău.",
    "Îți place aplicația?",
    "Închide",
    "Copiază amprenta build-ului",
    "copiat",
    "Se caută actualizări",
    "Verificare eșuată (offline?)",
    "Actualizat",
    "Actualizare disponibilă: v{version}, descarcă",
    "Cea mai nouă versiune: v{version}, descarcă",
    "Descarcă",
};

// Turkish endings follow the sound of the word, so a fixed name can take one, as in "GitHub’a",
// but an unknown {site} cannot. The texts put a noun after the placeholder to carry the ending
// instead: "{site} sitesine" and "{site} adresine".
constexpr const char* turkish[] = {
    "{product} {version} ({format}). Güncellemeler için tıklayın",
    "Güncellemeleri denetle",
    "Otomatik olarak, günde bir kez",
    "En son sürümü GitHub’a sorar. Bize hiçbir şey gönderilmez.",
    "İstek github.com’a gider; bu site IP adresinizi ve bu ürünün adını ve sürümünü görür. Bize hiçbir şey ulaşmaz ve sürümler burada, bilgisayarınızda karşılaştırılır.",
    "En son sürümü {site} sitesine sorar.",
    "İstek, üreticinin sitesi olan {site} adresine gider; bu site IP adresinizi ve bu ürünün adını ve sürümünü görür. Başka hiçbir şey gönderilmez ve sürümler burada, bilgisayarınızda karşılaştırılır.",
    "Uygulamayı beğendiniz mi?",
    "Kapat",
    "Derleme damgasını kopyala",
    "kopyalandı",
    "Güncellemeler denetleniyor",
    "Denetlenemedi (çevrimdışı mı?)",
    "Güncel",
    "Güncelleme var: v{version}, indir",
    "En son sürüm: v{version}, indir",
    "İndir",
};

/** Pairs a language's texts with the keys; a row of another length does not compile. */
template <size_t count>
std::vector<std::pair<const char*, const char*>> pairsOf (const char* const (&translations)[count])
{
    // Only the number of texts is checked, 17 for each language; their order and their
    // placeholders are up to whoever edits a row.
    static_assert (count == std::size (keys), "a language row gives one text for each key, in the keys' order");
    std::vector<std::pair<const char*, const char*>> pairs;

    // The pairs hold pointers to string literals, which last as long as the program, so no text is
    // copied and no pointer goes stale.
    for (size_t i = 0; i < count; ++i)
        pairs.emplace_back (keys[i], translations[i]);

    return pairs;
}
} // namespace

// Gives every caller the same table by reference. It is built on the first call, and the language
// guarantees that this happens once even when several threads ask at the same time.
const std::vector<Translation>& translationTable()
{
    // English has no pairs because the keys already are its texts. Adding a language takes an
    // array above and a line here; an array without its line is not reachable through the table.
    static const std::vector<Translation> table {
        { "en", {} },
        { "de", pairsOf (german) },
        { "uk", pairsOf (ukrainian) },
        { "ru", pairsOf (russian) },
        { "cs", pairsOf (czech) },
        { "es", pairsOf (spanish) },
        { "fr", pairsOf (french) },
        { "it", pairsOf (italian) },
        { "pl", pairsOf (polish) },
        { "pt", pairsOf (portuguese) },
        { "ro", pairsOf (romanian) },
        { "tr", pairsOf (turkish) },
    };
    return table;
}
} // namespace quorvane::appkit
