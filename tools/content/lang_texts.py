#!/usr/bin/env python3
"""Writes assets/lang.json: every text the game shows, in language order
ru, en, es, pt, id, fr, nl, it. Edit the texts here, then run this script.

The crowd-statistics pieces are glued to numbers by the game:
  differing figures: networkStat1 + players + networkStat2 + others% + "%\\n" + networkStat3 + yours + "%"
  equal figures:     networkStat4 + players + networkStat5 + figure + networkStat6
The player count sits in parentheses so that no language has to agree a
plural with a number it cannot know in advance.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

TEXTS = {
    'menuText': ['Сотри и угадай', 'Scratch & Guess', 'Rasca y adivina', 'Raspe e adivinhe',
                 'Gosok & Tebak', 'Gratte et devine', 'Kras en raad', 'Gratta e indovina'],
    'packNames': ['Набор', 'Pack', 'Paquete', 'Pacote', 'Paket', 'Série', 'Pakket', 'Serie'],
    'premiumPackNames': ['Бонус', 'Bonus', 'Extra', 'Extra', 'Bonus', 'Bonus', 'Bonus', 'Extra'],
    'settingsText': ['Настройки', 'Settings', 'Ajustes', 'Configurações', 'Pengaturan', 'Réglages',
                     'Instellingen', 'Impostazioni'],
    'settingsSoundsOn': ['Звук: вкл.', 'Sound: on', 'Sonido: sí', 'Som: ligado', 'Suara: nyala',
                         'Son : activé', 'Geluid: aan', 'Audio: sì'],
    'settingsSoundsOff': ['Звук: выкл.', 'Sound: off', 'Sonido: no', 'Som: desligado', 'Suara: mati',
                          'Son : coupé', 'Geluid: uit', 'Audio: no'],
    'settingsLanguage': ['Язык', 'Language', 'Idioma', 'Idioma', 'Bahasa', 'Langue', 'Taal', 'Lingua'],
    'settingsRateApp': ['Оценить игру', 'Rate the game', 'Valora el juego', 'Avalie o jogo',
                        'Beri nilai', 'Noter le jeu', 'Beoordeel het spel', 'Valuta il gioco'],
    'settingsVkGroup': ['Наша группа', 'Our group', 'Nuestro grupo', 'Nosso grupo', 'Grup kami',
                        'Notre groupe', 'Onze groep', 'Il nostro gruppo'],
    'language': ['Русский', 'English', 'Español', 'Português', 'Bahasa Indonesia', 'Français',
                 'Nederlands', 'Italiano'],
    'buycoinsText': ['Нужны монеты?', 'Need coins?', '¿Necesitas monedas?', 'Precisa de moedas?',
                     'Butuh koin?', 'Besoin de pièces ?', 'Munten nodig?', 'Servono monete?'],
    'buycoinsDescriptionText': [
        'Посмотри короткое видео и получи 15 монет!',
        'Watch a short video and get 15 coins!',
        '¡Mira un vídeo corto y consigue 15 monedas!',
        'Assista a um vídeo curto e ganhe 15 moedas!',
        'Tonton video singkat dan dapatkan 15 koin!',
        'Regarde une courte vidéo et gagne 15 pièces !',
        'Bekijk een korte video en krijg 15 munten!',
        'Guarda un breve video e ricevi 15 monete!'],
    'continueText': ['Продолжить', 'Continue', 'Continuar', 'Continuar', 'Lanjut', 'Continuer',
                     'Verder', 'Continua'],
    'yesText': ['Да', 'Yes', 'Sí', 'Sim', 'Ya', 'Oui', 'Ja', 'Sì'],
    'noText': ['Нет', 'No', 'No', 'Não', 'Tidak', 'Non', 'Nee', 'No'],
    'hintText': ['Подсказка', 'Hint', 'Pista', 'Dica', 'Petunjuk', 'Indice', 'Hint', 'Suggerimento'],
    'hintDescription1Text': [
        'Открыть следующую букву за 30 монет?',
        'Reveal the next letter for 30 coins?',
        '¿Revelar la siguiente letra por 30 monedas?',
        'Revelar a próxima letra por 30 moedas?',
        'Buka huruf berikutnya dengan 30 koin?',
        'Révéler la lettre suivante pour 30 pièces ?',
        'De volgende letter tonen voor 30 munten?',
        'Svelare la prossima lettera per 30 monete?'],
    'hintDescription2Text': [
        'Убрать все лишние буквы за 60 монет?',
        'Remove all the extra letters for 60 coins?',
        '¿Quitar todas las letras que sobran por 60 monedas?',
        'Remover todas as letras que sobram por 60 moedas?',
        'Hapus semua huruf yang tidak perlu dengan 60 koin?',
        'Retirer toutes les lettres en trop pour 60 pièces ?',
        'Alle overbodige letters weghalen voor 60 munten?',
        'Togliere tutte le lettere in più per 60 monete?'],
    'unlockDescription': [
        'Разгадай больше уровней, чтобы открыть этот набор.',
        'Solve more levels to open this pack.',
        'Resuelve más niveles para abrir este paquete.',
        'Resolva mais níveis para abrir este pacote.',
        'Selesaikan lebih banyak level untuk membuka paket ini.',
        'Résous plus de niveaux pour débloquer cette série.',
        'Los meer levels op om dit pakket te openen.',
        'Risolvi altri livelli per sbloccare questa serie.'],
    'endPackText': ['Набор пройден!', 'Pack complete!', '¡Paquete completado!', 'Pacote concluído!',
                    'Paket selesai!', 'Série terminée !', 'Pakket voltooid!', 'Serie completata!'],
    'endPackDescription': [
        'Отлично! Все картинки этого набора разгаданы.',
        'Great job! You solved every picture in this pack.',
        '¡Muy bien! Has adivinado todas las imágenes de este paquete.',
        'Muito bem! Você adivinhou todas as imagens deste pacote.',
        'Hebat! Kamu sudah menebak semua gambar di paket ini.',
        'Bravo ! Tu as trouvé toutes les images de cette série.',
        'Goed gedaan! Je hebt alle plaatjes van dit pakket geraden.',
        'Ottimo lavoro! Hai indovinato tutte le immagini di questa serie.'],
    'endPackBonus': ['Бонус: +30 монет', 'Bonus: +30 coins', 'Premio: +30 monedas', 'Bônus: +30 moedas',
                     'Bonus: +30 koin', 'Bonus : +30 pièces', 'Bonus: +30 munten', 'Bonus: +30 monete'],
    'dailyBonusText': ['Ежедневный бонус', 'Daily bonus', 'Premio diario', 'Bônus diário',
                       'Bonus harian', 'Bonus du jour', 'Dagbonus', 'Bonus giornaliero'],
    'dailyBonusDescription': [
        'С возвращением! Держи 30 монет на сегодня.',
        'Welcome back! Here are 30 coins for today.',
        '¡Hola de nuevo! Aquí tienes 30 monedas de hoy.',
        'Que bom te ver! Aqui estão 30 moedas de hoje.',
        'Selamat datang kembali! Ini 30 koin untuk hari ini.',
        'Te revoilà ! Voici 30 pièces pour aujourd’hui.',
        'Welkom terug! Hier zijn 30 munten voor vandaag.',
        'Bentornato! Ecco 30 monete per oggi.'],
    'networkStat1': ['Осталось чернил у игроков (', 'Ink left by players (',
                     'Tinta restante de los jugadores (', 'Tinta restante dos jogadores (',
                     'Sisa tinta pemain lain (', 'Encre restante des joueurs (',
                     'Inkt over bij spelers (', 'Inchiostro rimasto ai giocatori ('],
    'networkStat2': ['): ', '): ', '): ', '): ', '): ', ') : ', '): ', '): '],
    'networkStat3': ['У тебя осталось: ', 'Your ink left: ', 'Tu tinta restante: ',
                     'Sua tinta restante: ', 'Sisa tintamu: ', 'Ton encre restante : ',
                     'Jouw inkt over: ', 'Il tuo inchiostro rimasto: '],
    'networkStat4': ['Как и у тебя, у игроков (', 'Like you, players (', 'Como tú, los jugadores (',
                     'Como você, os jogadores (', 'Sama sepertimu, pemain lain (',
                     'Comme toi, les joueurs (', 'Net als jij hielden spelers (',
                     'Come te, i giocatori ('],
    'networkStat5': [') осталось ', ') kept ', ') guardaron el ', ') guardaram ', ') menyisakan ',
                     ') ont gardé ', ') ', ') hanno tenuto il '],
    'networkStat6': ['% чернил', '% of their ink', '% de la tinta', '% da tinta', '% tinta',
                     '% de leur encre', '% inkt over', '% dell’inchiostro'],
    # Not read by the game's language table; names the pack themes for store texts and tooling.
    'packThemes': {
        'farm': ['Ферма', 'Farm', 'Granja', 'Fazenda', 'Hewan ternak', 'Ferme', 'Boerderij', 'Fattoria'],
        'fruit': ['Фрукты', 'Fruit', 'Frutas', 'Frutas', 'Buah', 'Fruits', 'Fruit', 'Frutta'],
        'food': ['Еда', 'Food', 'Comida', 'Comida', 'Makanan', 'À table', 'Eten', 'Cibo'],
        'home': ['Дом', 'Home', 'Casa', 'Casa', 'Rumah', 'Maison', 'Thuis', 'Casa'],
        'transport': ['Транспорт', 'Transport', 'Transporte', 'Transporte', 'Transportasi',
                      'Transports', 'Vervoer', 'Trasporti'],
        'wild': ['Дикие звери', 'Wild animals', 'Animales salvajes', 'Animais selvagens', 'Hewan liar',
                 'Animaux sauvages', 'Wilde dieren', 'Animali selvatici'],
        'vegetables': ['Овощи', 'Vegetables', 'Verduras', 'Legumes', 'Sayuran', 'Légumes', 'Groenten',
                       'Verdure'],
        'sea': ['Море', 'Sea life', 'El mar', 'O mar', 'Laut', 'La mer', 'De zee', 'Il mare'],
        'music': ['Музыка', 'Music', 'Música', 'Música', 'Musik', 'Musique', 'Muziek', 'Musica'],
        'clothes': ['Одежда', 'Clothes', 'Ropa', 'Roupas', 'Pakaian', 'Vêtements', 'Kleding', 'Vestiti'],
        'sky': ['Небо и погода', 'Sky & weather', 'Cielo y clima', 'Céu e clima', 'Langit & cuaca',
                'Ciel et météo', 'Lucht en weer', 'Cielo e meteo'],
        'tools': ['Инструменты', 'Tools', 'Herramientas', 'Ferramentas', 'Perkakas', 'Outils',
                  'Gereedschap', 'Attrezzi'],
        'fantasy': ['Сказка', 'Fantasy', 'Fantasía', 'Fantasia', 'Fantasi', 'Fantastique', 'Fantasie',
                    'Fantasia'],
        'jobs': ['Профессии', 'Jobs', 'Oficios', 'Profissões', 'Profesi', 'Métiers', 'Beroepen',
                 'Mestieri'],
        'critters': ['Птицы и жуки', 'Birds & bugs', 'Aves e insectos', 'Aves e insetos',
                     'Burung & serangga', 'Oiseaux et insectes', 'Vogels en beestjes',
                     'Uccelli e insetti'],
    },
}


def main():
    for name, value in TEXTS.items():
        lists = value.values() if isinstance(value, dict) else [value]
        for texts in lists:
            if len(texts) != 8 or not all(isinstance(t, str) for t in texts):
                raise SystemExit(f'{name}: needs 8 texts')
    path = os.path.join(ROOT, 'assets', 'lang.json')
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        json.dump(TEXTS, f, ensure_ascii=False, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
